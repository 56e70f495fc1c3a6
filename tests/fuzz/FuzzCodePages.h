#pragma once
// The code pages the fuzz targets pick from with one input byte.
#include <cstdint>
#include <memory>

#include "platform/TextCodec.h"

inline const TextCodec& FuzzCodePage(std::uint8_t choice) {
  static const char* const names[] = {"UTF-8", "CP1252", "CP936", "CP950", "CP932", "CP949"};
  static std::unique_ptr<TextCodec> codecs[6];
  auto& codec = codecs[choice % 6];
  if (!codec) codec = std::make_unique<TextCodec>(names[choice % 6]);
  return *codec;
}
