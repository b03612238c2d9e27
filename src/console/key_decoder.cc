// Placeholder: replaced by the full decoder.
#include "console/key_decoder.h"

namespace kalvoro {

void KeyDecoder::feed(std::string_view bytes, std::deque<Key>& keys) {
  for (unsigned char c : bytes) {
    Key k;
    k.kind = KeyKind::Char;
    k.ch = c;
    keys.push_back(k);
  }
}
void KeyDecoder::flushPending(std::deque<Key>&) {}

}  // namespace kalvoro
