// The status the Direct3D- and DirectSound-shaped calls return: negative is a failure.
#pragma once

#include <cstdint>

namespace platform {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

}  // namespace platform
