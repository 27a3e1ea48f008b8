// The mix, a few blocks at a time, through one AudioWorklet node that lives as long as the
// sound device. The page has one thread, the game's: once a frame it renders the blocks that
// bring the queue up to kQueueFrames and posts them, in one message, to the node, which plays
// them back to back on the browser's audio thread (a queue of 70 ms rides out a frame that
// comes up to about 50 ms late). A play is heard after what is already queued: 45 to 70 ms.
// The node tells how far it has played now and then; between its reports the context's own
// clock says how far it went on since.
#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <cstdint>

#include "platform/audio.h"
#include "platform/mixer/mixer.h"

namespace {

constexpr int kBlockFrames = 512;   // 11.6 ms
constexpr int kQueueFrames = 3072;  // six blocks: 70 ms
// The node's report comes after this many frames played.
constexpr int kReportFrames = 1024;

}  // namespace

// Their bodies are JavaScript, which clang-format does not know.
// clang-format off

// The audio context at the mix's rate (the browser converts its whole output at once, with no
// seam between two blocks) and the node that plays the queue, gain after it for the mute. The
// node's code comes with the program, as a module made on the spot. 0 where the browser has no
// audio worklet or refuses the rate: the game then runs silent.
EM_ASYNC_JS(int, web_audio_open, (int rate, int reportFrames), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || typeof AudioWorkletNode !== 'function') return 0;
    let context;
    try {
        context = new Context({ sampleRate: rate, latencyHint: 'interactive' });
    } catch (e) {
        return 0;
    }
    // 16-bit stereo blocks as the mixer gives them, each sample s played as s / 32768; silence
    // where the queue ran dry.
    const code = `class Output extends AudioWorkletProcessor {
        constructor() {
            super();
            this.blocks = [];
            this.at = 0;
            this.played = 0;
            this.reported = 0;
            this.port.onmessage = (e) => this.blocks.push(e.data);
        }
        process(inputs, outputs) {
            const left = outputs[0][0], right = outputs[0][1];
            for (let i = 0; i < left.length && this.blocks.length > 0;) {
                const block = this.blocks[0];
                const n = Math.min(left.length - i, (block.length >> 1) - this.at);
                for (let k = 0; k < n; ++k, ++i, ++this.at) {
                    left[i] = block[2 * this.at] / 32768;
                    right[i] = block[2 * this.at + 1] / 32768;
                }
                this.played += n;
                if (2 * this.at === block.length) {
                    this.blocks.shift();
                    this.at = 0;
                }
            }
            if (this.played - this.reported >= ${reportFrames}) {
                this.reported = this.played;
                this.port.postMessage([this.played, currentFrame + left.length]);
            }
            return true;
        }
    }
    registerProcessor('perumia-output', Output);`;
    const url = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
    let node;
    try {
        await context.audioWorklet.addModule(url);
        node = new AudioWorkletNode(context, 'perumia-output', { numberOfInputs: 0, outputChannelCount: [2] });
    } catch (e) {
        context.close();
        return 0;
    } finally {
        URL.revokeObjectURL(url);
    }
    const gain = context.createGain();
    node.connect(gain);
    gain.connect(context.destination);
    const sound = { context, node, gain, written: 0, played: 0, playedAt: 0 };
    node.port.onmessage = (e) => {
        sound.played = e.data[0];
        sound.playedAt = e.data[1];
    };
    // A context made without the player's gesture (a game that starts by itself once another
    // tab lets go) waits for the next one.
    sound.resume = () => {
        if (context.state === 'suspended') context.resume();
    };
    for (const type of ['pointerdown', 'keydown', 'touchstart']) window.addEventListener(type, sound.resume, true);
    Module.sound = sound;
    return 1;
});

// Frames the queue still holds: those posted less those played, by the node's latest report
// and the context's clock since.
EM_JS(int, web_audio_queued, (), {
    const sound = Module.sound;
    const now = Math.round(sound.context.currentTime * sound.context.sampleRate);
    const played = Math.min(sound.written, sound.played + Math.max(0, now - sound.playedAt));
    return sound.written - played;
});

// Posts `frames` frames of 16-bit stereo to the node, as a copy it takes over.
EM_JS(void, web_audio_post, (const int16_t* samples, int frames), {
    const sound = Module.sound;
    const block = HEAP16.slice(samples >> 1, (samples >> 1) + 2 * frames);
    sound.node.port.postMessage(block, [block.buffer]);
    sound.written += frames;
});

EM_JS(void, web_audio_mute, (int muted), {
    if (Module.sound) Module.sound.gain.gain.value = muted ? 0 : 1;
});

// The context closed, so that the page does not keep one running for every game it played, and
// the resume listeners let go, each of which would keep this whole program alive.
EM_JS(void, web_audio_close, (), {
    const sound = Module.sound;
    Module.sound = null;
    if (!sound) return;
    for (const type of ['pointerdown', 'keydown', 'touchstart']) window.removeEventListener(type, sound.resume, true);
    sound.node.port.onmessage = null;
    sound.node.disconnect();
    sound.context.close();
});
// clang-format on

namespace platform {

namespace {

struct WebSound {
    SoundDevice* mix = nullptr;
    int16_t queue[2 * kQueueFrames] = {};
};

WebSound* g_sound = nullptr;

}  // namespace

SoundDevice* OpenWebSound() {
    if (!web_audio_open(kMixRate, kReportFrames)) return nullptr;
    WebSound* sound = new WebSound;
    sound->mix = NewSoundDevice(nullptr);
    g_sound = sound;
    PumpWebSound();
    return sound->mix;
}

void PumpWebSound() {
    WebSound* sound = g_sound;
    if (!sound) return;
    // Whole blocks, as many as the queue has room for.
    const int blocks = (kQueueFrames - web_audio_queued()) / kBlockFrames;
    if (blocks <= 0) return;
    RenderSound(sound->mix, sound->queue, blocks * kBlockFrames);
    web_audio_post(sound->queue, blocks * kBlockFrames);
}

void SetWebSoundMuted(bool muted) {
    if (g_sound) web_audio_mute(muted ? 1 : 0);
}

void CloseWebSound(SoundDevice* device) {
    WebSound* sound = g_sound;
    if (!sound || sound->mix != device) return;
    g_sound = nullptr;
    web_audio_close();
    CloseSoundDevice(sound->mix);
    delete sound;
}

}  // namespace platform
