/*
 * Implements a one-line edit box as a window procedure. The create message makes an entry for the
 * window in a shared map, later messages find it by handle and change or report it, and the
 * destroy message removes it. Changes to the text or selection only mark the window invalid; the
 * drawing happens when the paint message comes. A window without an entry gets the default
 * procedure.
 */
#include "platform/headless/EditBox.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/Graphics.h"

namespace platform {
namespace headless {
namespace {

struct EditState {
  std::string text;
  // start <= end; the caret is at end.
  std::size_t start = 0;
  // Both are byte offsets into text and never exceed its size; code that shortens the text must
  // keep that.
  std::size_t end = 0;
  // Borrowed: the box selects it for painting but never deletes it.
  DrawObject font = nullptr;
  int leftMargin = 0;
  int rightMargin = 0;
};

// Every thread's boxes are in the one map; the lock guards the map, and a
// box's state is its window's thread's.
std::mutex boxesLock;
std::map<WindowHandle, EditState> boxes;

// Keys the box handles itself.
constexpr WordParam kKeyEnd = 0x23;
constexpr WordParam kKeyHome = 0x24;
constexpr WordParam kKeyLeft = 0x25;
constexpr WordParam kKeyRight = 0x27;
constexpr WordParam kKeyDelete = 0x2E;

// Every edit ends here, and the caret lands behind the new text: in "abcd" with 1 to 3 selected,
// "X" gives "aXd" and caret 2. An empty string just deletes.
void replaceSelection(EditState& s, const std::string& with) {
  s.text.replace(s.start, s.end - s.start, with);
  s.start = s.end = s.start + with.size();
}

// Accepts the ends in either order and cuts them to the text. In "hello", 0 and -1 select
// everything, 4 and 2 select 2 to 4, and 9 and 9 put the caret at 5.
void select(EditState& s, LongParam from, LongParam to) {
  const auto length = LongParam(s.text.size());
  if (from < 0) {
    // A start of -1 takes the selection away and leaves the caret where it was.
    s.start = s.end;
    return;
  }
  if (to < 0 || to > length) to = length;
  from = std::min(from, length);
  s.start = std::size_t(std::min(from, to));
  s.end = std::size_t(std::max(from, to));
}

void typeCharacter(EditState& s, unsigned char c) {
  if (c == '\b') {
    // With nothing selected, backspace first selects the byte before the caret, so one deletion
    // serves both cases. At the start of the text nothing is removed.
    if (s.start == s.end && s.start > 0) --s.start;
    replaceSelection(s, "");
  } else if (c >= 0x20 && c != 0x7F) {
    replaceSelection(s, std::string(1, char(c)));
  }
  // Enter, tab and the other control characters do nothing in a one-line box.
}

void pressKey(EditState& s, WordParam key) {
  switch (key) {
    case kKeyDelete:
      if (s.start == s.end && s.end < s.text.size()) ++s.end;
      replaceSelection(s, "");
      break;
    case kKeyLeft:
      // A selection collapses to its left edge without a further step; only a bare caret moves,
      // and it stops at 0. The right key mirrors this.
      s.start = s.end = s.start == s.end && s.start > 0 ? s.start - 1 : s.start;
      break;
    case kKeyRight:
      s.start = s.end = s.start == s.end && s.end < s.text.size() ? s.end + 1 : s.end;
      break;
    case kKeyHome:
      s.start = s.end = 0;
      break;
    case kKeyEnd:
      s.start = s.end = s.text.size();
      break;
    default:
      break;
  }
}

// As the system's box draws: the parent chooses the colours on the context and
// hands out the brush for the background.
void paint(WindowHandle window, const EditState& s) {
  PaintRecord record;
  DrawContext context = beginPaint(window, record);
  if (context) {
    int width = 0;
    int height = 0;
    windowSize(window, width, height);
    // Sent before anything is drawn, so that the colours the parent sets on the context hold for
    // the text below.
    auto brush = reinterpret_cast<DrawObject>(
        sendMessage(parentWindow(window), kMessageControlColorEdit, WordParam(context), LongParam(window)));
    if (!brush) brush = createSolidBrush(colorRef(255, 255, 255));
    DrawObject oldBrush = selectObject(context, brush);
    DrawObject oldPen = selectObject(context, nullPen());
    // With the null pen, rectangle leaves out the last column and row, hence the extra one: a
    // width of 100 is passed as 101 and fills columns 0 to 99.
    rectangle(context, 0, 0, width + 1, height + 1);
    selectObject(context, oldPen);
    selectObject(context, oldBrush);
    DrawObject oldFont = s.font ? selectObject(context, s.font) : nullptr;
    const std::uint32_t style = windowStyle(window);
    unsigned format = kTextSingleLine | kTextNoPrefix;
    if ((style & 0x3) == kEditCenter)
      format |= kTextCenter;
    else if ((style & 0x3) == kEditRight)
      format |= kTextRight;
    drawText(context, s.text.c_str(), s.leftMargin, 0, width - s.rightMargin, height, format);
    // Null when the box has no font of its own, and then there is nothing to put back.
    if (oldFont) selectObject(context, oldFont);
  }
  endPaint(window, record);
}

}  // namespace

MessageResult PLATFORM_WINDOW_CALL editBoxProcedure(WindowHandle window, MessageId message,
                                                    WordParam wordParam, LongParam longParam) {
  if (message == kMessageCreate) {
    char title[1024] = "";
    // The box has no text yet, so its first text is the title the default procedure holds.
    defaultWindowProcedure(window, kMessageGetText, sizeof title, LongParam(title));
    std::lock_guard<std::mutex> lock(boxesLock);
    boxes[window].text = title;
    return 0;
  }
  std::unique_lock<std::mutex> lock(boxesLock);
  auto it = boxes.find(window);
  const bool found = it != boxes.end();
  // Released before the message is handled: painting sends a message to the parent, which may send
  // one back here, and the mutex is not recursive. The iterator stays valid meanwhile, because a
  // map's other insertions and erasures do not disturb it.
  lock.unlock();
  if (!found) return defaultWindowProcedure(window, message, wordParam, longParam);
  EditState& s = it->second;
  switch (message) {
    case kMessageDestroy:
      // Erasing changes the map itself, so the lock is needed again; s must not be used
      // afterwards.
      lock.lock();
      boxes.erase(it);
      return 0;
    case kMessagePaint:
      paint(window, s);
      return 0;
    case kMessageSetText: {
      const char* text = reinterpret_cast<const char*>(longParam);
      s.text = text ? text : "";
      s.start = s.end = 0;
      defaultWindowProcedure(window, message, wordParam, longParam);
      invalidateWindow(window, nullptr, true);
      return 1;
    }
    case kMessageGetText: {
      auto* buffer = reinterpret_cast<char*>(longParam);
      if (!buffer || wordParam == 0) return 0;
      // wordParam counts the terminator: a size of 4 copies "hel" out of "hello" and returns 3.
      // Zero was turned away above, as it would wrap here.
      const std::size_t n = std::min(s.text.size(), std::size_t(wordParam) - 1);
      std::memcpy(buffer, s.text.data(), n);
      buffer[n] = 0;
      return MessageResult(n);
    }
    case kMessageGetTextLength:
      return MessageResult(s.text.size());
    case kMessageSetFont:
      s.font = reinterpret_cast<DrawObject>(wordParam);
      if (longParam) invalidateWindow(window, nullptr, true);
      return 0;
    case kMessageGetFont:
      return reinterpret_cast<MessageResult>(s.font);
    case kMessageEditSetSelection:
      // The signed cast turns an all-ones wordParam back into -1, which select takes as removing
      // the selection.
      select(s, LongParam(std::intptr_t(wordParam)), longParam);
      invalidateWindow(window, nullptr, false);
      return 0;
    case kMessageEditGetSelection:
      if (wordParam) *reinterpret_cast<std::uint32_t*>(wordParam) = std::uint32_t(s.start);
      if (longParam) *reinterpret_cast<std::uint32_t*>(longParam) = std::uint32_t(s.end);
      // Start in the low half, end in the high: 2 and 5 give 0x00050002. Offsets above 65535 come
      // out whole only through the pointers.
      return MessageResult(std::uint32_t(s.start & 0xFFFF) | std::uint32_t(s.end & 0xFFFF) << 16);
    case kMessageEditSetMargins:
      // The low half is the left margin and the high half the right: 0x00040003 means 3 and 4. A
      // side whose flag is missing keeps its value.
      if (wordParam & kEditLeftMargin) s.leftMargin = int(std::uint32_t(longParam) & 0xFFFF);
      if (wordParam & kEditRightMargin) s.rightMargin = int(std::uint32_t(longParam) >> 16 & 0xFFFF);
      return 0;
    case kMessageChar:
      typeCharacter(s, static_cast<unsigned char>(wordParam));
      invalidateWindow(window, nullptr, true);
      return 0;
    case kMessageKeyDown:
      pressKey(s, wordParam);
      invalidateWindow(window, nullptr, true);
      return 0;
    // Painting shows neither caret nor focus, so a change of focus needs no redraw.
    case kMessageSetFocus:
    case kMessageKillFocus:
      return 0;
    default:
      return defaultWindowProcedure(window, message, wordParam, longParam);
  }
}

}  // namespace headless
}  // namespace platform
