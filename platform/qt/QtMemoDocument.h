// The memo's lines in a QTextDocument. Qt lays a block out whole, in time and memory that grow
// faster than its length: a line of ten million characters took over a minute and half a
// gigabyte. So a line past kLongLine characters goes in as consecutive blocks of about
// kSoftBlock characters, each after the first marked as continuing the line (a soft break);
// only the blocks in view are laid out. Everything that reads the text back joins soft breaks,
// so the line stays one line to the program and to the clipboard.
#pragma once

#include <QString>

class QTextBlock;
class QTextDocument;

namespace platform {

constexpr int kLongLine = 65536;
constexpr int kSoftBlock = 4096;

// Whether the block continues the line of the block before it.
bool ContinuesLine(const QTextBlock& block);

// Appends line and a line break at the document's end, in one edit: only the new blocks lose
// their layout. The line holds no block separator. Returns the soft breaks it took.
int AppendLine(QTextDocument* doc, const QString& line);

// The text between document positions from and to, soft breaks joined and the other block
// breaks as '\n'.
QString JoinedText(const QTextDocument* doc, int from, int to);

// The first block of line index, the soft-broken blocks of a line counting once; invalid
// when there is no such line. O(blocks): callers that know of no soft break use
// findBlockByNumber.
QTextBlock FirstBlockOfLine(const QTextDocument* doc, int index);
// The whole line whose first block is first.
QString LineText(const QTextBlock& first);

// The document position of position shown of the joined text.
int DocumentPosition(const QTextDocument* doc, int shown);

// The first and the last block of the line that block is part of.
QTextBlock FirstOfLine(QTextBlock block);
QTextBlock LastOfLine(QTextBlock block);

}  // namespace platform
