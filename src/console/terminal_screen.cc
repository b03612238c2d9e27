// Placeholder: replaced by the full renderer.
#include "console/terminal_screen.h"

namespace kalvoro {

TerminalScreen::TerminalScreen(Terminal& terminal)
    : terminal_(terminal), grid_(terminal.rows(), terminal.cols()), utf8_(terminal.utf8()) {}
void TerminalScreen::write(std::string_view bytes) { out_.append(bytes); }
void TerminalScreen::clear() {}
void TerminalScreen::flush() {
  terminal_.writeDevice(out_);
  out_.clear();
}
void TerminalScreen::sendRaw(std::string_view bytes) { out_.append(bytes); }
std::string TerminalScreen::glyph(unsigned char byte) const { return std::string(1, char(byte)); }

}  // namespace kalvoro
