// The masked entry fields: what they accept, what the handlers read, when
// they raise a change, and the check when the user leaves them.
#include "ui/mask_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

#include "ui/form1.h"
#include "ui_test_support.h"

using tubalis::TForm1;
using tubalis::TMaskEdit;
using tubalis::testing::FakeDialogs;

// Cases that type into a field need a shown, active window, so they build a Window and check its
// `active` flag first. Cases that use only the setters work on a bare TMaskEdit that is never
// shown.
class MaskEditTest : public QObject {
  Q_OBJECT

 private:
  // A window with `field` and a second field to move the focus to.
  struct Window {
    QWidget widget;
    TMaskEdit* field = new TMaskEdit(&widget);
    TMaskEdit* other = new TMaskEdit(&widget);
    // Counts calls to the beep hook installed in the constructor, so a case can count refused keys
    // instead of listening for a sound.
    int beeps = 0;
    bool active = false;
    explicit Window(const char* mask) {
      field->SetEditMask(QString::fromUtf8(mask));
      field->SetBeep([this] { ++beeps; });
      other->move(0, 40);
      widget.show();
      // Key clicks and focus changes only reach the field once the window is active, so each case
      // checks this flag before relying on them.
      active = QTest::qWaitForWindowActive(&widget);
      field->setFocus();
    }
  };

 private slots:
  // Each row holds a name, the text set before the mask, the mask, and the Text() expected
  // afterwards. A text that cannot fit the new mask comes back as the mask's empty form rather
  // than cut short.
  void SettingAMaskReformatsTheText_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    const char* const rows[][4] = {
        {"SmysMask", "360,0", "990,9;1; ", "360,0"},
        // The point locale's mask.
        {"SmysMaskWithAPoint", "360,0", "990.9;1; ", "360.0"},
        {"EmptyMaop", "", "!90,0;1;_", "  , "},
        {"MaopOfOneDigit", "8,4", "!90,0;1;_", " 8,4"},
        {"MaopOfTwoDigits", "12,5", "!90,0;1;_", "12,5"},
        // Does not fit: no other number.
        {"MaopTooLong", "123,4", "!90,0;1;_", "  , "},
        // Left-aligned, the "," would stand at a digit position.
        {"SmysMaskLeftAligned", "8,4", "990,9;1; ", "   , "},
    };
    for (const auto& row : rows) {
      QTest::newRow(row[0])
          << QString::fromUtf8(row[1]) << QString::fromUtf8(row[2])
          << QString::fromUtf8(row[3]);
    }
  }

  void SettingAMaskReformatsTheText() {
    QFETCH(QString, before);
    QFETCH(QString, mask);
    QFETCH(QString, text);
    // The text is set before the mask, so the mask has to re-fit text that already exists rather
    // than filter typing.
    TMaskEdit field;
    field.SetText(before);
    field.SetEditMask(mask);
    QCOMPARE(field.Text(), text);
  }

  // Under "!90,0;1;_" a one-digit integer part is padded on the left ("8,4" gives " 8,4"). Values
  // needing three or more integer digits ("100,0", "1E15") give the empty form "  , " and are not
  // clipped.
  void ProgramSetTextFitsTheMask_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("text");
    const char* const rows[][2] = {
        {"8,4", " 8,4"},  {"8,0", " 8,0"},   {"0,0", " 0,0"}, {"10,0", "10,0"},
        {"99,9", "99,9"}, {"100,0", "  , "}, {"1E15", "  , "}};
    for (const auto& row : rows) {
      QTest::addRow("%s", row[0])
          << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }
  }

  void ProgramSetTextFitsTheMask() {
    QFETCH(QString, set);
    QFETCH(QString, text);
    TMaskEdit field;
    field.SetEditMask(QStringLiteral("!90,0;1;_"));
    field.SetText(set);
    QCOMPARE(field.Text(), text);
  }

  void ChangeOnlyWhenTheTextChangesAndInsideTheSetter() {
    TMaskEdit field;
    field.SetEditMask(QStringLiteral("!90,0;1;_"));
    QSignalSpy changes(&field, &TMaskEdit::Change);
    bool inside = false;
    QString seen;
    // QVERIFY(inside) fails if Change arrives later than the SetText call that caused it, so this
    // lambda proves the signal is raised synchronously inside the setter.
    connect(&field, &TMaskEdit::Change, this, [&] {
      QVERIFY(inside);
      seen = field.Text();
    });
    inside = true;
    field.SetText(QStringLiteral("8,4"));
    inside = false;
    QCOMPARE(changes.count(), 1);
    QCOMPARE(seen, QStringLiteral(" 8,4"));
    inside = true;
    // Both calls normalise to the " 8,4" already held, so neither may raise Change; the count
    // stays 1.
    field.SetText(QStringLiteral("8,4"));   // the same text
    field.SetText(QStringLiteral(" 8,4"));  // the same, written otherwise
    inside = false;
    QCOMPARE(changes.count(), 1);
  }

  void DigitPositionsTakeOnlyDigits() {
    Window w("990,9;1; ");
    QVERIFY(w.active);
    w.field->SetText(QStringLiteral("360,0"));
    QSignalSpy changes(w.field, &TMaskEdit::Change);
    QTest::keyClick(w.field, Qt::Key_Home);
    // The letter and the minus sign at the first digit position are each refused with a beep and
    // change nothing, so there are 2 beeps and no Change.
    QTest::keyClicks(w.field, QStringLiteral("a"));
    QTest::keyClicks(w.field, QStringLiteral("-"));
    QCOMPARE(w.beeps, 2);
    QCOMPARE(changes.count(), 0);
    QTest::keyClicks(w.field, QStringLiteral("45"));
    QCOMPARE(w.field->Text(), QStringLiteral("450,0"));
    QCOMPARE(changes.count(), 2);                     // one change per key
    // After "45" the cursor sits on the third digit. "1" fills that digit, the cursor skips the
    // "," literal, and "7" lands in the decimal, giving "451,7".
    QTest::keyClicks(w.field, QStringLiteral("17"));  // jumps the separator
    QCOMPARE(w.field->Text(), QStringLiteral("451,7"));
    // With every position filled, the key is refused and gives the third beep.
    QTest::keyClicks(w.field, QStringLiteral("9"));  // no position left
    QCOMPARE(w.field->Text(), QStringLiteral("451,7"));
    QCOMPARE(w.beeps, 3);
  }

  void PasteGoesThroughTheMask() {
    Window w("990,9;1; ");
    QVERIFY(w.active);
    // Ctrl+A then Ctrl+V replaces the whole text. "1" and "2" fill the first two digit positions,
    // "x" is refused with one beep, and the unfilled positions stay blank: "12 , ".
    QApplication::clipboard()->setText(QStringLiteral("12x"));
    QTest::keyClick(w.field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.field->Text(), QStringLiteral("12 , "));
    QCOMPARE(w.beeps, 1);
  }

  void EmptyPositionsShowTheBlankCharacterWhileEditing() {
    Window w("!90,0;1;_");
    QVERIFY(w.active);
    // text() is the raw QLineEdit content, which shows the mask's "_" blank while the field has
    // focus. Text() reports those positions as spaces.
    QCOMPARE(w.field->text(), QStringLiteral(" _,_"));
    QTest::keyClicks(w.field, QStringLiteral("7"));
    QCOMPARE(w.field->text(), QStringLiteral("7_,_"));
    QCOMPARE(w.field->Text(),
             QStringLiteral(" 7, "));  // ! counts from the right
    QTest::keyClicks(w.field, QStringLiteral(",5"));
    QCOMPARE(w.field->Text(), QStringLiteral(" 7,5"));
    w.other->setFocus();
    // Once focus moves away, the displayed text shows spaces and is right-aligned like Text().
    QCOMPARE(w.field->text(), QStringLiteral(" 7,5"));
  }

  void BackspaceAndDeleteEmptyPositions() {
    Window w("990,9;1; ");
    QVERIFY(w.active);
    w.field->SetText(QStringLiteral("360,0"));
    QTest::keyClick(w.field, Qt::Key_End);
    // Backspace at the end blanks the decimal. The second Backspace steps over the "," literal and
    // blanks the third digit.
    QTest::keyClick(w.field, Qt::Key_Backspace);
    QCOMPARE(w.field->Text(), QStringLiteral("360, "));
    QTest::keyClick(w.field, Qt::Key_Backspace);  // over the separator
    QCOMPARE(w.field->Text(), QStringLiteral("36 , "));
    QTest::keyClick(w.field, Qt::Key_Home);
    // Delete at Home blanks the first digit without shifting the others left.
    QTest::keyClick(w.field, Qt::Key_Delete);
    QCOMPARE(w.field->Text(), QStringLiteral(" 6 , "));
  }

  void EscapeRestoresTheTextOnEntry() {
    Window w("990,9;1; ");
    QVERIFY(w.active);
    w.other->setFocus();
    // The text is set while focus is elsewhere, so "360,0" is the entry text that Escape goes back
    // to once the field takes focus again.
    w.field->SetText(QStringLiteral("360,0"));
    w.field->setFocus();
    QTest::keyClick(w.field, Qt::Key_Home);
    QTest::keyClicks(w.field, QStringLiteral("4"));
    QSignalSpy changes(w.field, &TMaskEdit::Change);
    QTest::keyClick(w.field, Qt::Key_Escape);
    QCOMPARE(w.field->Text(), QStringLiteral("360,0"));
    // The restore itself raises one Change, and Modified is cleared.
    QCOMPARE(changes.count(), 1);
    QVERIFY(!w.field->Modified());
  }

  void EscapeStillRestoresAfterAnotherWindowHadTheFocus() {
    // A message box (the report of an unreadable SMYS) takes the focus from
    // the window and gives it back: the field was never left, so Escape
    // still returns to the text from before the edit.
    Window w("990,9;1; ");
    QVERIFY(w.active);
    w.other->setFocus();
    w.field->SetText(QStringLiteral("360,0"));
    w.field->setFocus();
    QTest::keyClick(w.field, Qt::Key_Home);
    QTest::keyClick(w.field, Qt::Key_Right);
    QTest::keyClick(w.field, Qt::Key_Right);
    QTest::keyClick(w.field, Qt::Key_Delete);
    QCOMPARE(w.field->Text(), QStringLiteral("36 ,0"));
    {
      QWidget box;
      box.show();
      QVERIFY(QTest::qWaitForWindowActive(&box));
    }
    w.widget.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.widget));
    QCOMPARE(QApplication::focusWidget(), w.field);
    QTest::keyClick(w.field, Qt::Key_Escape);
    QCOMPARE(w.field->Text(), QStringLiteral("360,0"));
    QVERIFY(!w.field->Modified());
  }

  void LeavingWithAnEmptyMustFillPositionIsRefused() {
    Window w("!90,0;1;_");
    QVERIFY(w.active);
    QSignalSpy failures(w.field, &TMaskEdit::ValidationFailed);
    // Only the integer digit is filled, so the must-fill decimal position is empty when the user
    // tries to leave.
    QTest::keyClicks(w.field, QStringLiteral("7"));  // " 7, ": decimal empty
    w.other->setFocus();
    QCOMPARE(w.beeps, 1);
    QCOMPARE(QApplication::focusWidget(), w.field);
    // QTRY_COMPARE waits for the event loop, since ValidationFailed may be delivered after the
    // refused focus change returns.
    QTRY_COMPARE(failures.count(), 1);
    // Escape returns to the empty field, which may then be left.
    QTest::keyClick(w.field, Qt::Key_Escape);
    QCOMPARE(w.field->Text(), QStringLiteral("  , "));
    w.other->setFocus();
    QCOMPARE(QApplication::focusWidget(), w.other);
    // processEvents flushes any queued failure before the count is checked. A count still at 1
    // shows that leaving the empty form is accepted.
    QCoreApplication::processEvents();
    QCOMPARE(failures.count(), 1);
  }

  // A field that was never edited passes the exit check even though its must-fill positions are
  // empty.
  void UntouchedEmptyFieldMayBeLeft() {
    Window w("!90,0;1;_");
    QVERIFY(w.active);
    QSignalSpy failures(w.field, &TMaskEdit::ValidationFailed);
    w.other->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), w.other);
    QCOMPARE(failures.count(), 0);
    QCOMPARE(w.beeps, 0);
  }

  void WindowReportsARefusedExitByTheDefaultReport() {
    FakeDialogs dialogs;
    TForm1 form(&dialogs);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // MaskEdit1 is typed into directly, so the test assumes it holds the focus once the window is
    // active.
    QTest::keyClicks(form.MaskEdit1, QStringLiteral("7"));
    QTest::keyClick(form.MaskEdit1, Qt::Key_Tab);
    // The refusal's beep goes through the form's dialogs object, and the report comes later as a
    // message box with an error icon.
    QCOMPARE(dialogs.beeps, 1);
    QCOMPARE(QApplication::focusWidget(), form.MaskEdit1);
    QTRY_COMPARE(dialogs.boxes.size(), size_t{1});
    QCOMPARE(dialogs.boxes[0].caption, QStringLiteral("TUBALIS"));
    QCOMPARE(dialogs.boxes[0].text,
             QStringLiteral(
                 "Invalid input value.  Use escape key to abandon changes."));
    QVERIFY(dialogs.boxes[0].error_icon);
  }
};

QTEST_MAIN(MaskEditTest)
#include "mask_edit_test.moc"
