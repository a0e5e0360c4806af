#pragma once
// Little-endian byte builders for the expected bytes of stored settings
// values: numbers, strings, checked values.
#include "settings/unitStreams.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace testsupport {

TBytes UInt32Bytes(std::uint32_t Value);
TBytes Int32Bytes(std::int32_t Value);
// Int32 byte length, then the UTF-16LE code units.
TBytes StringBytes(const std::wstring& S);
TBytes Concat(std::initializer_list<TBytes> Parts);
// A checked value around the payload.
TBytes Checked(const TBytes& Payload);

} // namespace testsupport
