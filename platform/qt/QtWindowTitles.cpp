/*
 * Computes the bytes and type a window title takes in X11's WM_NAME property, and keeps every
 * top-level window's WM_NAME set to them. LegacyTitleOf tries Latin-1 first, then compound text
 * built from ASCII, Latin-1 and GB2312, and falls back to UTF-8. On the xcb platform,
 * WriteLegacyTitles installs an application-wide event filter. After Qt has written the title,
 * that filter rewrites WM_NAME through xcb_change_property on Qt's own connection.
 */
#include "platform/qt/QtWindowTitles.h"

#include <iconv.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The EUC form of a GB2312 character (both bytes 0xA1..0xFE), or false.
bool Gb2312(char32_t code, unsigned char out[2]) {
  // The converter is opened once and shared; if it cannot be opened, every code above 0xFF leads
  // LegacyTitleOf to UTF8_STRING.
  static iconv_t to_gb2312 = iconv_open("GB2312", "UTF-32LE");
  if (to_gb2312 == reinterpret_cast<iconv_t>(-1)) return false;
  // Lays the code out little-endian to match UTF-32LE: U+4E2D becomes 2D 4E 00 00.
  unsigned char in[4] = {static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
                         static_cast<unsigned char>(code >> 16),
                         static_cast<unsigned char>(code >> 24)};
  char* in_at = reinterpret_cast<char*>(in);
  std::size_t in_left = sizeof in;
  char bytes[8];
  char* out_at = bytes;
  std::size_t out_left = sizeof bytes;
  // Resets the shared converter's shift state so that an earlier failed conversion cannot affect
  // this one.
  iconv(to_gb2312, nullptr, nullptr, nullptr, nullptr);
  const std::size_t done = iconv(to_gb2312, &in_at, &in_left, &out_at, &out_left);
  // Only a two-byte result counts; a one-byte result or a failure means no GB2312 pair.
  if (done == static_cast<std::size_t>(-1) || sizeof bytes - out_left != 2) return false;
  out[0] = static_cast<unsigned char>(bytes[0]);
  out[1] = static_cast<unsigned char>(bytes[1]);
  // Both bytes in 0xA1..0xFE put the pair in the right half, where ESC $ ) A designates GB2312.
  return out[0] >= 0xA1 && out[1] >= 0xA1;
}

// Text properties hold no C0 or C1 controls but tab and newline.
bool Control(char32_t code) {
  // This covers C0 except tab and newline, plus DEL and all of C1.
  return (code < 0x20 && code != U'\t' && code != U'\n') || (code >= 0x7F && code <= 0x9F);
}

std::string Utf8(const std::u32string& title) {
  return QString::fromUcs4(title.data(), static_cast<qsizetype>(title.size())).toStdString();
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  // A failed intern gives XCB_ATOM_NONE, and WriteLegacyTitle then skips the write for that type.
  const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

xcb_connection_t* X11Connection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  // Returns null off X11 or on a broken connection, so no property is written.
  return c && !xcb_connection_has_error(c) ? c : nullptr;
}

void WriteLegacyTitle(QWidget& window) {
  xcb_connection_t* c = X11Connection();
  if (!c || !window.windowHandle()) return;
  // These atoms are interned only on the first write and kept for the life of the process.
  static const xcb_atom_t compound_text = Atom(c, "COMPOUND_TEXT");
  static const xcb_atom_t utf8_string = Atom(c, "UTF8_STRING");
  const QList<uint> codes = window.windowTitle().toUcs4();
  const LegacyTitle title = LegacyTitleOf(std::u32string(codes.begin(), codes.end()));
  const xcb_atom_t type = title.type == LegacyTitle::Type::kString ? xcb_atom_t{XCB_ATOM_STRING}
                          : title.type == LegacyTitle::Type::kCompoundText ? compound_text
                                                                           : utf8_string;
  if (type == XCB_ATOM_NONE) return;
  // Format 8 means the length is counted in bytes, and REPLACE overwrites what Qt wrote.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      XCB_ATOM_WM_NAME, type, 8, static_cast<std::uint32_t>(title.bytes.size()),
                      title.bytes.data());
  xcb_flush(c);
}

// Qt writes a window's WM_NAME when the native window is made and when the title changes,
// each before the widget hears of it: written again here, after.
class LegacyTitleWriter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // WinIdChange covers a native window made anew, which Qt titles again.
    if (type == QEvent::Show || type == QEvent::WindowTitleChange || type == QEvent::WinIdChange) {
      auto* widget = qobject_cast<QWidget*>(watched);
      // The check ensures the native window already exists, so only windows Qt has already titled
      // are written.
      if (widget && widget->isWindow() && widget->testAttribute(Qt::WA_WState_Created)) {
        WriteLegacyTitle(*widget);
      }
    }
    // Returns false so that every event still reaches its widget.
    return false;
  }
};

}  // namespace

LegacyTitle LegacyTitleOf(const std::u32string& title) {
  std::string latin1;
  bool all_latin1 = true;
  for (char32_t code : title) {
    if (code > 0xFF || Control(code)) {
      all_latin1 = false;
      break;
    }
    latin1 += static_cast<char>(code);
  }
  // For example, "café" gives STRING with the bytes 63 61 66 E9.
  if (all_latin1) return {LegacyTitle::Type::kString, latin1};
  // ISO 2022 as compound text has it: ASCII on the left throughout; on the right Latin-1's
  // upper half at first, GB2312 after ESC $ ) A, Latin-1 again after ESC - A.
  static const char kToGb2312[] = "\x1b$)A";
  static const char kToLatin1[] = "\x1b-A";
  std::string compound;
  bool gb2312 = false;
  for (char32_t code : title) {
    unsigned char pair[2];
    // Any control character sends the whole title to UTF-8, because compound text holds none.
    if (Control(code)) return {LegacyTitle::Type::kUtf8String, Utf8(title)};
    if (code < 0x80) {
      compound += static_cast<char>(code);
    } else if (code <= 0xFF) {
      // ASCII never switches sets because it stays in the left half. For example, "é中é" gives E9,
      // then ESC $ ) A and a pair, then ESC - A and E9.
      if (gb2312) compound += kToLatin1;
      gb2312 = false;
      compound += static_cast<char>(code);
    } else if (Gb2312(code, pair)) {
      if (!gb2312) compound += kToGb2312;
      gb2312 = true;
      compound += static_cast<char>(pair[0]);
      compound += static_cast<char>(pair[1]);
    } else {
      return {LegacyTitle::Type::kUtf8String, Utf8(title)};
    }
  }
  return {LegacyTitle::Type::kCompoundText, compound};
}

void WriteLegacyTitles() {
  // On any platform but xcb, nothing is installed.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  // The filter is parented to qApp, so it is deleted along with the application.
  qApp->installEventFilter(new LegacyTitleWriter(qApp));
}

}  // namespace platform
