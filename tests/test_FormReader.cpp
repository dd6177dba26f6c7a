// The form-file reader (a pure parser) and TForm::ReadLayout's checks of what a layout names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/FormReader.h"
#include "platform/Forms.h"
#include "platform/LayoutResources.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::LayoutObject;
using platform::LayoutProperty;
using platform::LayoutValue;
using platform::ParseLayout;
using Kind = LayoutValue::Kind;

// ---- Values

struct GoodValue {
  // The case's name: the name generator at 207 turns it into the instance's test name, and PrintTo
  // shows only it. So it must be a valid name fragment and unique in the table.
  const char* label;
  std::string source;  // the property's line(s), inside an object
  const char* name;
  // Picks which one of integer, text or items IsRead compares. The other two fields are filler (0,
  // "" or {}) and are never looked at.
  Kind kind;
  long long integer;
  std::string text;
  std::vector<std::string> items;
};

// gtest finds this overload by argument-dependent lookup in this namespace. A failing case is then
// shown by its label rather than as the struct's raw bytes.
void PrintTo(const GoodValue& v, std::ostream* os) { *os << v.label; }

// Expected text is UTF-8. CodePointBeyondBmp and SurrogatePair must give the same four bytes, so a
// pair of #-codes is joined into one character. Large is the largest 32-bit int, read into a long
// long.
const GoodValue kGoodValues[] = {
    {"Integer", "Left = 42", "Left", Kind::Integer, 42, "", {}},
    {"Zero", "Left = 0", "Left", Kind::Integer, 0, "", {}},
    {"Negative", "Font.Height = -12", "Font.Height", Kind::Integer, -12, "", {}},
    {"ExplicitPlus", "Top = +7", "Top", Kind::Integer, 7, "", {}},
    {"Large", "Tag = 2147483647", "Tag", Kind::Integer, 2147483647LL, "", {}},
    {"NoSpacesAroundEquals", "Left=5", "Left", Kind::Integer, 5, "", {}},
    {"TabIndented", "\tLeft\t=\t5", "Left", Kind::Integer, 5, "", {}},
    {"String", "Caption = 'Quillmere'", "Caption", Kind::String, 0, "Quillmere", {}},
    {"EmptyString", "Caption = ''", "Caption", Kind::String, 0, "", {}},
    {"DoubledQuote", "Caption = 'it''s'", "Caption", Kind::String, 0, "it's", {}},
    {"OnlyAQuote", "Caption = ''''", "Caption", Kind::String, 0, "'", {}},
    {"Utf8AsItStands", "Caption = '文件MD5'", "Caption", Kind::String, 0, "文件MD5", {}},
    {"CodePointsThenQuoted",
     "Caption = #25991#20214'MD5'",
     "Caption",
     Kind::String,
     0,
     "文件MD5",
     {}},
    {"QuotedCodePointsQuoted",
     "Caption = 'MD5'#20540'1'#65306",
     "Caption",
     Kind::String,
     0,
     "MD5值1：",
     {}},
    {"ControlCodes", "Caption = 'a'#13#10'b'", "Caption", Kind::String, 0, "a\r\nb", {}},
    {"CodePointBeyondBmp", "Caption = #128512", "Caption", Kind::String, 0, "\xF0\x9F\x98\x80", {}},
    // Writers of the format spell a character beyond the BMP as its two UTF-16 halves.
    {"SurrogatePair", "Caption = #55357#56832", "Caption", Kind::String, 0, "\xF0\x9F\x98\x80", {}},
    {"Continued", "Caption = 'abc' +\n    'def'", "Caption", Kind::String, 0, "abcdef", {}},
    {"ContinuedWithCodes",
     "Caption = 'abc' +\n  #25991 +\n  'x'",
     "Caption",
     Kind::String,
     0,
     "abc文x",
     {}},
    {"ContinuedOverCrLf",
     "Caption = 'it''s' +\r\n  ' ok'",
     "Caption",
     Kind::String,
     0,
     "it's ok",
     {}},
    {"Identifier", "Color = clBtnFace", "Color", Kind::Identifier, 0, "clBtnFace", {}},
    {"DottedIdentifier", "Source = Form1.Data", "Source", Kind::Identifier, 0, "Form1.Data", {}},
    {"Set",
     "BorderIcons = [biSystemMenu, biMinimize]",
     "BorderIcons",
     Kind::Set,
     0,
     "",
     {"biSystemMenu", "biMinimize"}},
    {"SetWithOddSpacing",
     "Anchors = [ akLeft ,akTop  ]",
     "Anchors",
     Kind::Set,
     0,
     "",
     {"akLeft", "akTop"}},
    {"EmptySet", "Font.Style = []", "Font.Style", Kind::Set, 0, "", {}},
    {"DottedName", "Font.Name = '宋体'", "Font.Name", Kind::String, 0, "宋体", {}},
};

// Empty fixture; it only gives TEST_P its parameter type.
class FormReaderValue : public ::testing::TestWithParam<GoodValue> {};

TEST_P(FormReaderValue, IsRead) {
  const GoodValue& v = GetParam();
  LayoutObject root;
  ASSERT_NO_THROW(root = ParseLayout("object F: TF\n  " + v.source + "\n  Tag = 1\nend\n"));
  // A continuation line taken as a new property, or a value that swallowed the Tag line, would
  // change this count from 2.
  ASSERT_EQ(root.properties.size(), 2u);
  const LayoutProperty& p = root.properties[0];
  EXPECT_EQ(p.name, v.name);
  // A property's line is the line its name starts on, even when its value runs onto later lines.
  EXPECT_EQ(p.line, 2);
  EXPECT_EQ(p.value.kind, v.kind);
  if (v.kind == Kind::Integer) {
    EXPECT_EQ(p.value.integer, v.integer);
  } else if (v.kind == Kind::Set) {
    EXPECT_EQ(p.value.items, v.items);
  } else {
    EXPECT_EQ(p.value.text, v.text);
  }
  // The next property is read as it stands, on the line it is on.
  int lines = 1;
  for (char c : v.source) lines += c == '\n';
  EXPECT_EQ(root.properties[1].name, "Tag");
  EXPECT_EQ(root.properties[1].line, 2 + lines);
}

// Names each instance by its label, e.g. Good/FormReaderValue.IsRead/DoubledQuote.
INSTANTIATE_TEST_SUITE_P(Good, FormReaderValue, ::testing::ValuesIn(kGoodValues),
                         [](const ::testing::TestParamInfo<GoodValue>& param_info) {
                           return std::string(param_info.param.label);
                         });

TEST(FormReader, ReadsNestedObjectsInOrderWithTheirLines) {
  // CRLF line ends throughout; the trailing numbers are the line each object or property must
  // report.
  const char* text =
      "object FormX: TFormX\r\n"       // 1
      "  Caption = 'a' +\r\n"          // 2
      "    'b'\r\n"                    // 3
      "  Left = 5\r\n"                 // 4
      "  object grp: TGroupBox\r\n"    // 5
      "    object lbl: TLabel\r\n"     // 6
      "      Caption = 'x'\r\n"        // 7
      "    end\r\n"                    // 8
      "    object edt: TEdit end\r\n"  // 9
      "  end\r\n"                      // 10
      "  object pm: TPopupMenu\r\n"    // 11
      "  end\r\n"                      // 12
      "end\r\n";
  LayoutObject root = ParseLayout(text);
  EXPECT_EQ(root.name, "FormX");
  EXPECT_EQ(root.class_name, "TFormX");
  EXPECT_EQ(root.line, 1);
  ASSERT_EQ(root.properties.size(), 2u);
  EXPECT_EQ(root.properties[0].value.text, "ab");
  EXPECT_EQ(root.properties[1].line, 4);
  ASSERT_EQ(root.children.size(), 2u);
  const LayoutObject& grp = root.children[0];
  EXPECT_EQ(grp.name, "grp");
  EXPECT_EQ(grp.class_name, "TGroupBox");
  EXPECT_EQ(grp.line, 5);
  ASSERT_EQ(grp.children.size(), 2u);
  EXPECT_EQ(grp.children[0].name, "lbl");
  EXPECT_EQ(grp.children[0].line, 6);
  ASSERT_EQ(grp.children[0].properties.size(), 1u);
  EXPECT_EQ(grp.children[0].properties[0].line, 7);
  EXPECT_EQ(grp.children[1].name, "edt");
  EXPECT_EQ(grp.children[1].class_name, "TEdit");
  EXPECT_EQ(grp.children[1].line, 9);
  EXPECT_EQ(root.children[1].name, "pm");
  EXPECT_EQ(root.children[1].line, 11);
  EXPECT_TRUE(root.children[1].children.empty());
}

// ---- Malformed layouts

struct BadLayout {
  // As in GoodValue: the instance name and what PrintTo shows.
  const char* label;
  std::string text;
  int line;  // the line the error must name
};

void PrintTo(const BadLayout& b, std::ostream* os) { *os << b.label; }

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "object o" + std::to_string(i) + ": TX\n";
  for (int i = 0; i < depth; ++i) text += "end\n";
  return text;
}

const BadLayout kBadLayouts[] = {
    {"Empty", "", 1},
    {"NotAnObject", "hello", 1},
    {"MissingEnd", "object a: TB\n  Left = 1", 2},
    {"MissingInnerEnd", "object a: TB\n  object b: TC\n    Left = 1\nend", 4},
    {"MissingColon", "object a TB\nend\n", 1},
    {"MissingEquals", "object a: TB\n  Left 5\nend\n", 2},
    {"UnterminatedString", "object a: TB\n  Caption = 'abc\n  Left = 1\nend\n", 2},
    {"UnterminatedStringAtTheEnd", "object a: TB\n  Caption = 'abc", 2},
    {"UnterminatedAfterContinuation", "object a: TB\n  Caption = 'a' +\n    'bc\nend\n", 3},
    {"HashWithoutDigits", "object a: TB\n  Caption = 'a'#x\nend\n", 2},
    {"HashAtTheEnd", "object a: TB\n  Caption = #", 2},
    {"CodePointOutOfRange", "object a: TB\n  Caption = #1114112\nend\n", 2},
    {"LoneSurrogate", "object a: TB\n  Caption = 'a'#55296'b'\nend\n", 2},
    {"BadNumber", "object a: TB\n  Left = -x\nend\n", 2},
    {"NumberOutOfRange", "object a: TB\n  Left = 99999999999999999999\nend\n", 2},
    {"SetWithEmptyItem", "object a: TB\n  S = [a, ]\nend\n", 2},
    {"SetWithoutComma", "object a: TB\n  S = [a b]\nend\n", 2},
    {"NoValue", "object a: TB\n  Left = ,\nend\n", 2},
    {"TextAfterEnd", "object a: TB\nend\nxyz\n", 3},
    {"SecondRoot", "object a: TB\nend\nobject b: TB\nend\n", 3},
    {"ExtraEnd", "object a: TB\nend\nend\n", 3},
    {"AbsurdNesting", Nested(100000), 65},
};

// Empty fixture for the malformed-layout cases.
class FormReaderBad : public ::testing::TestWithParam<BadLayout> {};

TEST_P(FormReaderBad, ThrowsNamingTheLine) {
  const BadLayout& b = GetParam();
  try {
    // The result is discarded; only whether and how this throws matters.
    ParseLayout(b.text);
    // Reached only when ParseLayout returned on bad input.
    ADD_FAILURE() << "no error";
  } catch (const EResourceError& e) {
    EXPECT_NE(e.Message().find("line " + std::to_string(b.line) + ":"), std::string::npos)
        << e.Message();
  } catch (const std::exception& e) {
    // The reader must report bad input as EResourceError. Another exception type fails the case
    // with its what() text.
    ADD_FAILURE() << "not an EResourceError: " << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Bad, FormReaderBad, ::testing::ValuesIn(kBadLayouts),
                         [](const ::testing::TestParamInfo<BadLayout>& param_info) {
                           // Same naming scheme as the good cases, under the prefix Bad.
                           return std::string(param_info.param.label);
                         });

// ---- What ReadLayout makes of a layout

// A form of the test's own, built from the layout resource TTINYFORM.
class TTinyForm : public TForm {
 public:
  // Filled by ReadLayout through the Field bindings below. They start null so the test can check
  // that each one was set.
  TLabel* lbl = nullptr;
  TButton* btn = nullptr;
  TMemo* mmo = nullptr;
  TPopupMenu* pm = nullptr;
  // Count calls of the two handlers, so the test can tell that the layout's OnClick and OnClose
  // reached them.
  int clicks = 0;
  int closes = 0;

  explicit TTinyForm(TComponent* Owner) : TForm(Owner) {
    // Components are bound to fields by their layout name, and handlers by the name an On…
    // property gives. kBadTiny shows that a layout component with no Field, or a Field the layout
    // lacks, makes this throw.
    ReadLayout("TTINYFORM",
               {Field("lbl", lbl), Field("btn", btn), Field("mmo", mmo), Field("pm", pm)},
               {Handler("btnClick", this, &TTinyForm::btnClick),
                Handler("FormClose", this, &TTinyForm::FormClose)});
  }
  void btnClick(TObject*) { ++clicks; }
  void FormClose(TObject*, TCloseAction&) { ++closes; }
};

// Installs the text as the TTINYFORM resource for this object's lifetime and clears the override
// again in the destructor.
class TinyLayout {
 public:
  explicit TinyLayout(std::string text) : text_(std::move(text)) {
    // Only c_str() is handed over. text_ holds the string, so the pointer stays valid until the
    // destructor clears the override.
    platform::SetLayoutResourceOverride("TTINYFORM", text_.c_str());
  }
  ~TinyLayout() { platform::SetLayoutResourceOverride("TTINYFORM", nullptr); }

 private:
  std::string text_;
};

// Edit counts these lines from 1: 2 Caption, 3 OnClose, 4 lbl, 5 lbl's Caption, 7 btn, 8 OnClick,
// 10 mmo, 11 PopupMenu, 13 pm, 15 the root's end.
const char kTinyGood[] =
    "object TinyForm: TTinyForm\n"
    "  Caption = 'tiny'\n"
    "  OnClose = FormClose\n"
    "  object lbl: TLabel\n"
    "    Caption = 'x'\n"
    "  end\n"
    "  object btn: TButton\n"
    "    OnClick = btnClick\n"
    "  end\n"
    "  object mmo: TMemo\n"
    "    PopupMenu = pm\n"
    "  end\n"
    "  object pm: TPopupMenu\n"
    "  end\n"
    "end\n";

TEST(ReadLayout, BuildsTheTinyFormItsFieldsAndHandlers) {
  TinyLayout layout(kTinyGood);
  TComponent owner(nullptr);
  auto* form = new TTinyForm(&owner);
  ASSERT_NE(form->lbl, nullptr);
  ASSERT_NE(form->btn, nullptr);
  ASSERT_NE(form->mmo, nullptr);
  ASSERT_NE(form->pm, nullptr);
  // The name pm in mmo's PopupMenu property resolves to the same component that was placed in the
  // pm field.
  EXPECT_EQ(form->mmo->PopupMenu(), form->pm);
  // The form's Caption becomes its window title.
  EXPECT_EQ(form->Widget()->windowTitle().toStdString(), "tiny");
  form->btn->Click();
  EXPECT_EQ(form->clicks, 1);
  form->Show();
  // Close runs FormClose through the layout's OnClose, then hides the form.
  form->Close();
  EXPECT_EQ(form->closes, 1);
  EXPECT_FALSE(form->Visible());
}

// Focus follows TabOrder, not the order the controls are written in, and goes into a group
// box's controls before the group's next sibling.
TEST(ReadLayout, TabOrderDecidesTheFocusChain) {
  // Written order and tab order differ. Top level: btn 2, grp 1, mmo 0. In grp: inner2 is written
  // first but has TabOrder 1, and inner1 has 0. Starting from mmo, Tab must visit grp's children
  // and then btn before coming back to mmo.
  TinyLayout layout(
      "object TinyForm: TTinyForm\n"
      "  ClientWidth = 220\n  ClientHeight = 200\n"
      "  object btn: TButton\n"
      "    Left = 8\n    Top = 8\n    Width = 60\n    Height = 20\n"
      "    TabOrder = 2\n"
      "  end\n"
      "  object grp: TGroupBox\n"
      "    Left = 8\n    Top = 40\n    Width = 200\n    Height = 80\n"
      "    TabOrder = 1\n"
      "    object inner2: TEdit\n"
      "      Left = 8\n      Top = 16\n      Width = 60\n      Height = 20\n"
      "      TabOrder = 1\n"
      "    end\n"
      "    object inner1: TEdit\n"
      "      Left = 8\n      Top = 44\n      Width = 60\n      Height = 20\n"
      "      TabOrder = 0\n"
      "    end\n"
      "  end\n"
      "  object mmo: TMemo\n"
      "    Left = 8\n    Top = 130\n    Width = 200\n    Height = 60\n"
      "    TabOrder = 0\n"
      "  end\n"
      "  object lbl: TLabel\n"
      "  end\n"
      "  object pm: TPopupMenu\n"
      "  end\n"
      "end\n");
  // grp, inner1 and inner2 are fields the tiny form lacks: a form of its own for them.
  class TTabForm : public TForm {
   public:
    TLabel* lbl = nullptr;
    TButton* btn = nullptr;
    TMemo* mmo = nullptr;
    TPopupMenu* pm = nullptr;
    TGroupBox* grp = nullptr;
    TEdit* inner1 = nullptr;
    TEdit* inner2 = nullptr;
    explicit TTabForm(TComponent* Owner) : TForm(Owner) {
      ReadLayout("TTINYFORM",
                 {Field("lbl", lbl), Field("btn", btn), Field("mmo", mmo), Field("pm", pm),
                  Field("grp", grp), Field("inner1", inner1), Field("inner2", inner2)},
                 {});
    }
  };
  // On the stack with no owner, so it is destroyed at the end of the test.
  TTabForm form(nullptr);
  form.Show();
  QWidget* window = form.Widget();
  // QApplication::focusWidget reports focus only inside the active window, so the test waits for
  // activation before moving focus.
  window->activateWindow();
  ASSERT_TRUE(
      testing_support::WaitUntil([window] { return QApplication::activeWindow() == window; }));
  // The chain starts from mmo, so the first Tab has to find the control after it.
  form.mmo->Widget()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(testing_support::WaitUntil(
      [&form] { return QApplication::focusWidget() == form.mmo->Widget(); }));
  // grp itself is not listed: Tab goes straight to inner1, its lowest TabOrder child. The last
  // step wraps from btn back to mmo. lbl and pm never appear.
  const std::vector<std::pair<const char*, QWidget*>> order = {
      {"inner1", form.inner1->Widget()},
      {"inner2", form.inner2->Widget()},
      {"btn", form.btn->Widget()},
      {"mmo", form.mmo->Widget()},
  };
  for (const auto& next : order) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Sent each time to whichever widget has focus now, so every step starts where the last one
    // ended. Only a press is sent.
    QCoreApplication::sendEvent(QApplication::focusWidget(), &down);
    EXPECT_EQ(QApplication::focusWidget(), next.second) << "Tab should reach " << next.first;
  }
  // Hidden before the form is destroyed at scope end.
  form.Hide();
}

// A layout that ReadLayout must refuse, with what the error has to say about it.
struct BadTiny {
  const char* label;
  std::string text;
  const char* names;  // what the message must mention
  int line;           // the line it must name; 0: there is none to name
};

void PrintTo(const BadTiny& b, std::ostream* os) { *os << b.label; }

// kTinyGood with one line replaced (1-based), or with lines inserted before it.
std::string Edit(int line, const std::string& replacement, bool insert = false) {
  // Splits kTinyGood at '\n'. The text ends with '\n', so start reaches size() after the last line
  // and no empty element is added.
  std::vector<std::string> lines;
  std::string text = kTinyGood;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (insert) {
    lines.insert(lines.begin() + (line - 1), replacement);
  } else {
    // line must be within 1..15, the lines of kTinyGood.
    lines[static_cast<std::size_t>(line - 1)] = replacement;
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

const BadTiny kBadTiny[] = {
    {"UnknownClass", Edit(4, "  object lbl: TNoSuchClass"), "TNoSuchClass", 4},
    {"UnknownProperty", Edit(5, "    Colour = 5"), "Colour", 5},
    {"ValueOfTheWrongKind", Edit(5, "    Caption = 5"), "Caption", 5},
    {"UnknownFontProperty", Edit(2, "  Font.Size = 9"), "Font.Size", 2},
    {"UnknownHandler", Edit(8, "    OnClick = nope"), "nope", 8},
    {"EventTheClassLacks", Edit(5, "    OnClick = btnClick"), "OnClick", 5},
    {"HandlerOfTheWrongKind", Edit(8, "    OnClick = FormClose"), "OnClick", 8},
    {"CloseHandlerThatIsANotify", Edit(3, "  OnClose = btnClick"), "OnClose", 3},
    {"FieldMissingFromTheLayout",
     std::string(kTinyGood).substr(0, std::string(kTinyGood).find("  object pm")) + "end\n", "pm",
     0},
    {"ComponentWithoutAField", Edit(13, "  object extra: TLabel\n  end", true), "extra", 13},
    {"FieldOfTheWrongClass", Edit(7, "  object btn: TLabel"), "btn", 7},
    {"PopupMenuNamingANonMenu", Edit(11, "    PopupMenu = lbl"), "lbl", 11},
    {"PopupMenuNamingNothing", Edit(11, "    PopupMenu = nothing"), "nothing", 11},
    {"DuplicateName", Edit(7, "  object lbl: TLabel\n  end", true), "lbl", 7},
    {"ControlInsideALabel", Edit(5, "    object btn2: TButton\n    end", true), "btn2", 5},
    {"ControlInsideAMenu", Edit(14, "    object btn2: TButton\n    end", true), "btn2", 14},
    {"MenuItemOutsideAMenu", Edit(13, "  object item: TMenuItem\n  end", true), "item", 13},
    {"MenuInsideAControl", Edit(12, "    object pm2: TPopupMenu\n    end", true), "pm2", 12},
    // Numbers whose edges, frames or negations would not fit an int.
    {"WidthBelowIntMin", Edit(5, "    Width = -2147483648"), "Width", 5},
    {"NegativeHeight", Edit(5, "    Height = -1"), "Height", 5},
    {"LeftPastTheScreen", Edit(5, "    Left = 2147483647"), "Left", 5},
    {"TopPastTheScreen", Edit(5, "    Top = -40000"), "Top", 5},
    {"FontHeightIntMin", Edit(2, "  Font.Height = -2147483648"), "Font.Height", 2},
    {"HugeClientWidth", Edit(2, "  ClientWidth = 2147483647"), "ClientWidth", 2},
    {"NegativeClientHeight", Edit(2, "  ClientHeight = -5"), "ClientHeight", 2},
    {"TabOrderBelowMinusOne", Edit(5, "    TabOrder = -2"), "TabOrder", 5},
    {"UnparsableLayout", "object TinyForm: TTinyForm\n  object lbl: TLabel\n    Caption = 'x",
     "string", 3},
};

// Empty fixture for layouts that ReadLayout must refuse.
class ReadLayoutBad : public ::testing::TestWithParam<BadTiny> {};

// Each fails as the form is made, leaves nothing behind in its owner or on screen, and says
// what is wrong, and where when the layout has a where.
TEST_P(ReadLayoutBad, ThrowsAtConstructionAndLeavesNothingBehind) {
  const BadTiny& b = GetParam();
  TinyLayout layout(b.text);
  TComponent owner(nullptr);
  // Counted before construction, so any widget the failed form created and did not delete shows up
  // as a difference at the end.
  const int widgets_before = static_cast<int>(QApplication::allWidgets().size());
  try {
    // If the constructor throws, the new-expression frees the form's memory itself. Its widgets
    // and its place in owner are what the checks below look at.
    new TTinyForm(&owner);
    ADD_FAILURE() << "no error";
  } catch (const EResourceError& e) {
    EXPECT_NE(e.Message().find(b.names), std::string::npos) << e.Message();
    if (b.line > 0) {
      EXPECT_NE(e.Message().find("line " + std::to_string(b.line) + ":"), std::string::npos)
          << e.Message();
    }
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not an EResourceError: " << e.what();
  }
  // The form must have taken itself out of owner's list while its construction unwound.
  EXPECT_EQ(owner.ComponentCount(), 0) << "the half-built form is still owned";
  EXPECT_EQ(static_cast<int>(QApplication::allWidgets().size()), widgets_before)
      << "widgets of the half-built form remain";
}

INSTANTIATE_TEST_SUITE_P(Bad, ReadLayoutBad, ::testing::ValuesIn(kBadTiny),
                         [](const ::testing::TestParamInfo<BadTiny>& param_info) {
                           return std::string(param_info.param.label);
                         });

// The extremes that are still in range build, and the form keeps them.
TEST(ReadLayout, GeometryAtTheEndsOfItsRangeIsKept) {
  TinyLayout layout(Edit(5,
                         "    Left = -32768\n    Top = 32767\n    Width = 32767\n"
                         "    Height = 0\n    TabOrder = -1"));
  TComponent owner(nullptr);
  auto* form = new TTinyForm(&owner);
  EXPECT_EQ(form->lbl->Left(), -32768);
  EXPECT_EQ(form->lbl->Top(), 32767);
  EXPECT_EQ(form->lbl->Width(), 32767);
  // TabOrder -1 only has to be accepted; its value is not checked here.
  EXPECT_EQ(form->lbl->Height(), 0);
}

TEST(ReadLayout, AMissingResourceIsAnError) {
  TComponent owner(nullptr);
  class TNoLayoutForm : public TForm {
   public:
    explicit TNoLayoutForm(TComponent* Owner) : TForm(Owner) {
      // No layout override exists for this name, and no fields or handlers are given.
      ReadLayout("TNOLAYOUTFORM", {}, {});
    }
  };
  // The throw comes from the constructor, so the new-expression frees the memory again.
  EXPECT_THROW(new TNoLayoutForm(&owner), EResourceError);
  // As in the bad-layout cases, a failed construction leaves owner empty.
  EXPECT_EQ(owner.ComponentCount(), 0);
}

}  // namespace
