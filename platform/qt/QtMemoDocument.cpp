/*
 * Keeps each memo line in a QTextDocument, a long line split into several blocks whose user states
 * tell a line's first block from those continuing it. AppendLine is the only writer of those
 * states: kStartsLine on a line's first block, kContinues on each later one. The readers decide
 * only through ContinuesLine and treat any other state as a line break. JoinedText, LineText and
 * DocumentPosition convert between document positions, where every block ends in a separator, and
 * the joined text, where a soft break takes no position.
 */
#include "platform/qt/QtMemoDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace platform {
namespace {

constexpr int kContinues = 1;  // the user state of a block after a soft break
constexpr int kStartsLine = -1;

// Where a block of text from start may end: about kSoftBlock characters on, never inside a
// surrogate pair or before a mark or a joiner, which belong with the character before them.
int SoftBreakAfter(const QString& text, int start) {
  int cut = start + kSoftBlock;
  if (cut >= text.size()) return static_cast<int>(text.size());
  auto joined = [&text](int at) {
    QChar c = text[at];
    return c.isLowSurrogate() || c.isMark() || c == QChar(0x200D) || text[at - 1] == QChar(0x200D);
  };
  while (cut > start + 1 && joined(cut)) --cut;
  return cut;
}

}  // namespace

bool ContinuesLine(const QTextBlock& block) { return block.userState() == kContinues; }

int AppendLine(QTextDocument* doc, const QString& line) {
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  // The block at the end is the empty one the previous call's final insertBlock left, or the
  // document's first block.
  cursor.block().setUserState(kStartsLine);
  int soft_breaks = 0;
  if (line.size() <= kLongLine) {
    cursor.insertText(line);
  } else {
    for (int start = 0; start < line.size();) {
      int end = SoftBreakAfter(line, start);
      // The first piece fills the current block; each later one opens a block marked as
      // continuing. A line of 70000 characters with no joined cut gives 17 pieces of 4096 and one
      // of 368, so 17 soft breaks.
      if (start > 0) {
        cursor.insertBlock();
        cursor.block().setUserState(kContinues);
        ++soft_breaks;
      }
      cursor.insertText(line.mid(start, end - start));
      start = end;
    }
  }
  cursor.insertBlock();
  cursor.block().setUserState(kStartsLine);
  cursor.endEditBlock();
  return soft_breaks;
}

QString JoinedText(const QTextDocument* doc, int from, int to) {
  QString joined;
  joined.reserve(std::max(0, to - from));
  bool first = true;
  for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
    if (!first && !ContinuesLine(b)) joined += QLatin1Char('\n');
    first = false;
    const int begin = std::max(from, b.position()) - b.position();
    // A block's length counts its separator, hence the - 1; separators come back only as '\n'
    // between blocks that start lines.
    const int end = std::min(to, b.position() + b.length() - 1) - b.position();
    if (end > begin) joined += QStringView(b.text()).mid(begin, end - begin);
  }
  return joined;
}

QTextBlock FirstBlockOfLine(const QTextDocument* doc, int index) {
  if (index < 0) return QTextBlock();
  int line = -1;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    if (!ContinuesLine(b) && ++line == index) return b;
  }
  return QTextBlock();
}

QString LineText(const QTextBlock& first) {
  QTextBlock last = LastOfLine(first);
  return JoinedText(first.document(), first.position(), last.position() + last.length() - 1);
}

int DocumentPosition(const QTextDocument* doc, int shown) {
  int soft_breaks = 0;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    if (b.position() - soft_breaks > shown) break;
    if (!ContinuesLine(b)) continue;
    // The block starts at this shown position: from there on, one more separator is hidden.
    if (shown < b.position() - (soft_breaks + 1)) break;
    ++soft_breaks;
  }
  return shown + soft_breaks;
}

QTextBlock FirstOfLine(QTextBlock block) {
  // Stops at the document's first block even if it is marked as continuing.
  while (block.isValid() && ContinuesLine(block) && block.previous().isValid()) {
    block = block.previous();
  }
  return block;
}

QTextBlock LastOfLine(QTextBlock block) {
  while (block.next().isValid() && ContinuesLine(block.next())) block = block.next();
  return block;
}

}  // namespace platform
