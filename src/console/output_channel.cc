#include "console/output_channel.h"

#include <algorithm>

#include "console/run_failure.h"
#include "console/terminal_screen.h"
#include "platform/os_error.h"

namespace kalvoro {

namespace {

constexpr size_t kConsoleFlushSize = 1 << 16;

void joinInto(std::string& out, std::initializer_list<std::string_view> texts) {
  bool first = true;
  for (std::string_view t : texts) {
    if (!first) out += ' ';
    out.append(t);
    first = false;
  }
}

}  // namespace

OutputChannel::OutputChannel(Terminal& terminal) : terminal_(terminal) {
  if (terminal.hasGrid()) {
    screen_ = terminal.openScreen();
    if (!screen_) screen_ = std::make_unique<TerminalScreen>(terminal);
  }
}

OutputChannel::~OutputChannel() { flush(); }

void OutputChannel::writeLine(std::initializer_list<std::string_view> texts) {
  emitJoined("\r\n", texts);
}

void OutputChannel::writeMore(std::initializer_list<std::string_view> texts) {
  emitJoined({}, texts);
}

// The usual line is put together on the stack: a listing writes millions of
// pieces. Each call emits its bytes at once, as one piece.
void OutputChannel::emitJoined(std::string_view head,
                               std::initializer_list<std::string_view> texts) {
  size_t size = head.size() + (texts.size() > 0 ? texts.size() - 1 : 0);
  for (std::string_view t : texts) size += t.size();
  char small[256];
  if (size > sizeof small) {
    std::string line(head);
    joinInto(line, texts);
    emit(line);
    return;
  }
  char* out = small;
  out = std::copy(head.begin(), head.end(), out);
  bool first = true;
  for (std::string_view t : texts) {
    if (!first) *out++ = ' ';
    out = std::copy(t.begin(), t.end(), out);
    first = false;
  }
  emit({small, size});
}

// Pieces written one by one would each go to the console buffer and the
// mirror's buffer, either of which sends its bytes once it holds enough;
// when neither can reach that within the pieces, and there is no screen to
// draw them, writing them at once changes nothing.
void OutputChannel::writePieces(std::string_view bytes, std::span<const size_t> ends) {
  if (!screen_ && pending_.size() + bytes.size() < kConsoleFlushSize &&
      (!mirror_.isOpen() || mirror_.buffersWhole(bytes.size()))) {
    pending_.append(bytes);
    if (mirror_.isOpen()) mirror_.append(bytes);
    return;
  }
  if (screen_) {
    // Each piece goes to the mirror as emit sends it; the screen takes the
    // pieces in runs, each run before an append to the mirror that may write
    // (and fail, with a prompt on the screen), so it shows at every such
    // point what it would show with the pieces drawn one by one. A draw
    // costs the same for many bytes as for a few.
    size_t from = 0;
    size_t drawn = 0;
    for (size_t end : ends) {
      if (mirror_.isOpen()) {
        const std::string_view piece = bytes.substr(from, end - from);
        if (!mirror_.buffersWhole(piece.size())) {
          screen_->write(bytes.substr(drawn, end - drawn));
          drawn = end;
        }
        if (int err = mirror_.append(piece)) mirrorFailed(err);
      }
      from = end;
    }
    if (drawn < from) screen_->write(bytes.substr(drawn, from - drawn));
    return;
  }
  size_t from = 0;
  for (size_t end : ends) {
    emit(bytes.substr(from, end - from));
    from = end;
  }
}

void OutputChannel::clearScreen() {
  if (screen_) screen_->clear();
}

void OutputChannel::writeError(std::string_view text) {
  flush();
  if (screen_ && terminal_.errorIsConsole()) {
    screen_->write(text);
    screen_->flush();
  } else {
    terminal_.writeErrorStream(text);
  }
}

void OutputChannel::writeConsoleOnly(std::string_view bytes) { emitConsole(bytes); }

void OutputChannel::flush() {
  if (screen_) {
    screen_->flush();
  } else if (!pending_.empty()) {
    terminal_.writeDevice(pending_);
    pending_.clear();
  }
}

void OutputChannel::emit(std::string_view bytes) {
  emitConsole(bytes);
  if (mirror_.isOpen()) {
    if (int err = mirror_.append(bytes)) mirrorFailed(err);
  }
}

void OutputChannel::emitConsole(std::string_view bytes) {
  if (screen_) {
    screen_->write(bytes);
  } else {
    pending_.append(bytes);
    if (pending_.size() >= kConsoleFlushSize) flush();
  }
}

void OutputChannel::mirrorFailed(int err) {
  // A listing that cannot be written in full must not look complete: the
  // user decides between Quit and going on without the file, and either way
  // the incomplete file goes once the prompt is answered. Quit (or a cancel
  // at the prompt) leaves by RunExit, so the removal is a guard's: closing
  // the file with its end mark on the way out would leave what looks like a
  // listing, short or empty.
  struct DiscardAfterPrompt {
    MirrorFile& mirror;
    ~DiscardAfterPrompt() { mirror.discard(); }
  } discard{mirror_};
  RunFailure failure =
      fileFailure(FailureKind::Write, mirror_.name(), osErrorCode(err, FileOp::Other));
  flush();
  raiseFailure(failure);
}

void OutputChannel::openMirror(const std::string& name) {
  closeMirror();
  int tries = 0;
  for (;;) {
    int err = mirror_.create(name);
    if (err == 0) return;
    RunFailure failure = fileFailure(FailureKind::Create, name, osErrorCode(err, FileOp::Create));
    failure.tries = tries;
    FailureAnswer answer = raiseFailure(failure);
    tries = failure.tries;
    if (answer.choice != FailureChoice::Retry) return;  // Default: console only
  }
}

void OutputChannel::closeMirror() {
  if (!mirror_.isOpen()) return;
  if (int err = mirror_.close()) mirrorFailed(err);
}

}  // namespace kalvoro
