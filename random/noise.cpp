/*
 * Holds the one noise generator that all drawing code shares.
 */
#include "random/noise.h"

Cnoise g_noise;
