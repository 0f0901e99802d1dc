// What the machine's firmware and DOS need besides the Machine itself: the
// software interrupts and functions they serve, and what their services
// cost in machine time.
#pragma once

#include <cstdint>

#include "machine/machine.hpp"

namespace pc98 {

// Software interrupts the machine serves.
constexpr uint8_t kIntKeyboardBios = 0x18;
constexpr uint8_t kIntDos = 0x21;
constexpr uint8_t kIntDosBreak = 0x23;
constexpr uint8_t kIntDosFastPutc = 0x29;

// Keyboard BIOS functions (AH).
constexpr uint8_t kBiosKeySense = 0x04;
constexpr uint8_t kBiosBuzzerOn = 0x17;
constexpr uint8_t kBiosBuzzerOff = 0x18;

// DOS functions (AH).
constexpr uint8_t kDosConsoleOutput = 0x02;
constexpr uint8_t kDosDirectConsoleIo = 0x06;
constexpr uint8_t kDosInputNoEcho = 0x08;
constexpr uint8_t kDosPrintString = 0x09;
constexpr uint8_t kDosBufferedInput = 0x0A;
constexpr uint8_t kDosFlushAndInput = 0x0C;
constexpr uint8_t kDosSetVector = 0x25;
constexpr uint8_t kDosGetDate = 0x2A;
constexpr uint8_t kDosGetTime = 0x2C;
constexpr uint8_t kDosGetVector = 0x35;
constexpr uint8_t kDosWriteHandle = 0x40;
constexpr uint8_t kDosAllocate = 0x48;
constexpr uint8_t kDosExit = 0x4C;

constexpr uint8_t kDosErrorNoMemory = 0x08;
constexpr uint16_t kDosStdout = 1;
constexpr uint16_t kDosStderr = 2;

// Costs of the machine's services, in ns of machine time. A change here
// is a new kTimingRevision (host.hpp).
namespace cost {
constexpr uint64_t kPort = 1 * kNanosPerMicro;
constexpr uint64_t kMemory = 500;
constexpr uint64_t kFlag = 250;
constexpr uint64_t kInterrupt = 5 * kNanosPerMicro;  // INT and IRET
constexpr uint64_t kKeySense = 15 * kNanosPerMicro;
constexpr uint64_t kBuzzer = 10 * kNanosPerMicro;
constexpr uint64_t kDosCall = 20 * kNanosPerMicro;
constexpr uint64_t kConsoleChar = 50 * kNanosPerMicro;
constexpr uint64_t kBellOn = 100 * kNanosPerMilli;
constexpr uint64_t kBellGap = 30 * kNanosPerMilli;
constexpr uint64_t kIrqEntry = 10 * kNanosPerMicro;
}  // namespace cost

}  // namespace pc98
