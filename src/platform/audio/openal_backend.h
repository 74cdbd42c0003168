#pragma once
// Sound through an OpenAL output device: one OpenAL source per audio source, one buffer per clip.
#include <memory>

#include "platform/audio/audio_backend.h"

namespace qb {

/// Opens the named output device (null: the system's default); null when no device opens.
std::unique_ptr<AudioBackend> OpenOpenAlBackend(const char* deviceName = nullptr);

}  // namespace qb
