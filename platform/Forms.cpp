// What forms do whatever the backend: the form's own properties and events.
#include "platform/Forms.h"

#include "platform/LayoutValues.h"
#include "platform/SafeCall.h"

using platform::LayoutProperty;

// The form's own address serves as its handle, so FromHandle is meaningful only for values that
// Handle returned.
HWND TForm::Handle() const { return reinterpret_cast<HWND>(const_cast<TForm*>(this)); }
TForm* TForm::FromHandle(HWND handle) { return reinterpret_cast<TForm*>(handle); }

void TForm::WndProc(TMessage&) {}

void TForm::BeforeDestruction() {
  // Runs only when ReadEvent bound an OnDestroy handler.
  if (on_destroy_) platform::SafeCall([this] { on_destroy_(this); });
}

bool TForm::DoClose() {
  // The action starts as caHide, so with no handler, or a handler that leaves it alone, the form
  // closes. Only caNone refuses. Every other action returns true, and the main form closing also
  // terminates the application.
  TCloseAction action = caHide;
  if (on_close_) platform::SafeCall([this, &action] { on_close_(this, action); });
  if (action == caNone) return false;
  if (Application->MainForm() == this) Application->Terminate();
  return true;
}

// Returns false for an unrecognised Font.* name, so the caller sees the property as unknown. Every
// recognised name except Charset and Color reapplies the font.
bool TForm::ReadFontProperty(const LayoutProperty& p) {
  if (p.name == "Font.Name") {
    font_.name = platform::TextValue(p);
  } else if (p.name == "Font.Height") {
    // The range is symmetric because layouts write character heights as negative values.
    font_.height = platform::IntValue(p, -platform::kMaxExtent, platform::kMaxExtent);
  } else if (p.name == "Font.Style") {
    enum { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };
    int style = platform::SetValue<int>(p, {{"fsBold", kBold},
                                            {"fsItalic", kItalic},
                                            {"fsUnderline", kUnderline},
                                            {"fsStrikeOut", kStrikeOut}});
    // Underline and strike-out are accepted in the set but only bold and italic are kept. [fsBold,
    // fsUnderline] gives 5: bold, not italic.
    font_.bold = (style & kBold) != 0;
    font_.italic = (style & kItalic) != 0;
  } else if (p.name == "Font.Charset" || p.name == "Font.Color") {
    // The charset is the system's narrow one; the colour is the window text's.
    return true;
  } else {
    return false;
  }
  ApplyFont();
  return true;
}

// Returns true for a property it handled, and passes unknown names to TControl::ReadProperty.
// ClientWidth, ClientHeight and BorderStyle reapply the bounds. Position, BorderIcons, FormStyle
// and Color are only stored here.
bool TForm::ReadProperty(const LayoutProperty& p) {
  const std::string& n = p.name;
  if (n == "Caption") {
    ApplyCaption(platform::TextValue(p));
  } else if (n == "ClientWidth") {
    client_width_ = platform::IntValue(p, 0, platform::kMaxExtent);
    ApplyBounds();
  } else if (n == "ClientHeight") {
    client_height_ = platform::IntValue(p, 0, platform::kMaxExtent);
    ApplyBounds();
  } else if (n == "Position") {
    position_ = platform::EnumValue<TPosition>(p, {{"poDesigned", poDesigned},
                                                   {"poDefault", poDefault},
                                                   {"poScreenCenter", poScreenCenter},
                                                   {"poMainFormCenter", poMainFormCenter}});
  } else if (n == "BorderStyle") {
    border_style_ = platform::EnumValue<TFormBorderStyle>(p, {{"bsNone", bsNone},
                                                              {"bsSingle", bsSingle},
                                                              {"bsSizeable", bsSizeable},
                                                              {"bsDialog", bsDialog},
                                                              {"bsToolWindow", bsToolWindow},
                                                              {"bsSizeToolWin", bsSizeToolWin}});
    ApplyBounds();
  } else if (n == "BorderIcons") {
    border_icons_ = platform::SetValue<TBorderIcon>(p, {{"biSystemMenu", biSystemMenu},
                                                        {"biMinimize", biMinimize},
                                                        {"biMaximize", biMaximize},
                                                        {"biHelp", biHelp}});
  } else if (n == "FormStyle") {
    form_style_ =
        platform::EnumValue<TFormStyle>(p, {{"fsNormal", fsNormal}, {"fsStayOnTop", fsStayOnTop}});
  } else if (n == "Color") {
    color_ = platform::ColorValue(p);
  } else if (n.compare(0, 5, "Font.") == 0) {
    return ReadFontProperty(p);
  } else if (n == "OldCreateOrder" || n == "PixelsPerInch" || n == "TextHeight") {
    // Design-time facts of the layout; layouts are drawn at 96 dpi and scaled from there.
  } else {
    return TControl::ReadProperty(p);
  }
  return true;
}

bool TForm::ReadEvent(const std::string& event, const TNotifyEvent& handler) {
  // OnDestroy is the only event a form binds here; any other name returns false.
  if (event != "OnDestroy") return false;
  on_destroy_ = handler;
  return true;
}
