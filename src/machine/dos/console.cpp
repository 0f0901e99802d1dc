#include "machine/dos/console.hpp"

namespace pc98 {

DosConsole::DosConsole(Memory& memory) : memory_(memory) {}
void DosConsole::reset() {}
void DosConsole::put(uint8_t) {}
Cursor DosConsole::cursor() const { return Cursor{column_, row_, cursor_shown_}; }
bool DosConsole::function_keys_shown() const { return keys_shown_; }
uint8_t DosConsole::attribute() const { return attr_; }

}  // namespace pc98
