// The inlay in the window: grabs while playing carry the stamp of their own
// frame, the value sources follow the templates, and the inlay and DV pages
// follow their actions both ways.
#include "DVFixtures.h"
#include "FrameIndex.h"
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "actions/uActionList.h"
#include "capture/uInlayOverlay.h"
#include "capture/uInlayPageRules.h"
#include "media/uVideoMan.h"
#include "navigation/uNavMan.h"
#include "script/uDateTimeFormat.h"
#include "shell/main.h"
#include "shell/uDVIncrustFrame.h"
#include "shell/uIncrustFrame.h"
#include "shell/uShowFormView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

namespace {

// Looks up the command by id and casts it to the type the caller expects. dynamic_cast yields null
// when the action found is not an A.
template <typename A> A *action(const TShowForm &form, const char *id)
{
    return dynamic_cast<A *>(form.FindAction(QLatin1String(id)));
}

// Pixels of `image` that differ from the inlay drawn for that record, among
// the pixels the inlay covers (those not of the key colour).
int inlayMismatches(TInlay inlay, const QImage &image, const TInlayFrameRecord &record)
{
    const QImage overlay = inlay.Overlay(record, image.size());
    // RGB_MASK drops the alpha byte, so only colour counts when matching against the key and when
    // comparing pixels.
    const QRgb key = InlayColor(inlay.Style().keyColor).rgb() & RGB_MASK;
    int mismatches = 0, covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb o = overlay.pixel(x, y) & RGB_MASK;
            // Key-coloured overlay pixels are where the inlay draws nothing. The video shows
            // through there, so they are neither counted nor compared.
            if (o == key)
                continue;
            ++covered;
            mismatches += (image.pixel(x, y) & RGB_MASK) != o;
        }
    // An overlay that covers no pixel returns -1, not 0. An inlay that drew nothing then fails
    // both the EXPECT_EQ(…, 0) for the own frame and the EXPECT_GT(…, 0) for the neighbours,
    // instead of passing the first.
    return covered ? mismatches : -1;
}

} // namespace

// What a frame of an indexed clip stamps: its time stamp, or the DV time code
// the fixture's DV recorder counted from 0:00:00:00.
struct PlayingCase {
    // Label for the case. PrintTo prints it, and the instantiation uses it as the test name
    // suffix.
    const char *name;
    const char *clip;
    // Id of the command run after opening, through action<TNopeAction>, to pick the inlay
    // template.
    const char *insert;
    // Builds the record expected for frame `index`, given the clip's frame duration from NavMan.
    TInlayFrameRecord (*stampOf)(qint64 index, qint64 frame);
};

// gtest calls this overload to print a parameter in failure messages, so only the case name shows,
// not the raw struct.
void PrintTo(const PlayingCase &c, std::ostream *out)
{
    *out << c.name;
}

// Opens the clip in the shown window, runs the insert command and grabs
// `count` images (0 bitmap, 1 JPEG) while the clip plays; the files in order.
QStringList grabWhilePlaying(TShowForm &form, const QString &folder, const char *clip,
                             const char *insert, int extension, int count = 6)
{
    TNvActionList &gpal = *form.gpal();
    gpal.Find<TWidestringAction>("waDossierSave")->SetValue(folder);
    gpal.Find<TIntegerAction>("iaImageAjouter")->SetValue(1);
    gpal.Find<TIntegerAction>("iaImageExtension")->SetValue(extension);
    gpal.Find<TIntegerAction>("iaJpegCompressionQuality")->SetValue(95);
    // All six settings are written before openfile, so the first grab already uses them.
    gpal.Find<TIntegerAction>("iaForcerAspectRatio")->SetValue(3); // not rescaled
    gpal.Find<TBooleanAction>("baConfirmerImage")->SetValue(false);
    // On a failed open the list is empty. The caller's ASSERT_EQ on the size then reports it.
    if (!form.openfile(fixtures::mediaFixture(clip)))
        return {};
    action<TNopeAction>(form, insert)->DoExecute();
    form.NavMan()->caPlay->SetChecked(true);
    for (int i = 0; i < count; ++i) {
        // The predicate is never true, so this always waits the full 150 ms. It works as a pause
        // that lets playback move on between grabs; six grabs span about 900 ms of play.
        testsupport::waitFor([] { return false; }, 150);
        EXPECT_TRUE(form.GrabImage().saved());
    }
    // Playback stops before the folder is listed.
    form.NavMan()->caPlay->SetChecked(false);
    QStringList files;
    // Files are listed sorted by name, with directories left out.
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        files << QDir(folder).filePath(name);
    return files;
}

class ShowFormInlayPlaying : public ::testing::TestWithParam<PlayingCase>
{
};

// Grabs while the clip plays: whatever frame each picture shows (read from its
// index bars), the stamp drawn on it is that frame's, not its neighbour's.
TEST_P(ShowFormInlayPlaying, GrabsStampTheirOwnFrame)
{
    // Each case runs in a fresh temporary folder and a fresh window, so file names start from the
    // same number.
    const PlayingCase &c = GetParam();
    QTemporaryDir dir;
    TShowForm form;
    form.show();
    // Extension 0 saves bitmaps. They are lossless, so the exact pixel comparison in
    // inlayMismatches can expect zero mismatches.
    const QStringList images = grabWhilePlaying(form, dir.path(), c.clip, c.insert, 0);
    ASSERT_EQ(images.size(), 6);
    ASSERT_TRUE(form.vidman()->caInsertTextOn->Checked());
    // Frame duration in the units NavMan uses. stampOf multiplies it by the frame index.
    const qint64 frame = form.NavMan()->FrameDuration();
    QList<int> indices;
    for (const QString &path : images) {
        SCOPED_TRACE(path.toStdString());
        // Converting to RGB32 gives pixel() the same RGB reading whatever format the bitmap loads
        // in.
        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        // The frame actually shown is read from the picture's index bars, not from the player. A
        // grab that lands between frames is still judged against the frame it shows.
        const int k = fixtures::frameIndexOf(image);
        ASSERT_GE(k, 0);
        indices << k;
        EXPECT_EQ(inlayMismatches(form.Inlay(), image, c.stampOf(k, frame)), 0);
        // Frame 0 has no earlier neighbour, so the k-1 check only runs from k = 1.
        if (k > 0) {
            EXPECT_GT(inlayMismatches(form.Inlay(), image, c.stampOf(k - 1, frame)), 0);
        }
        EXPECT_GT(inlayMismatches(form.Inlay(), image, c.stampOf(k + 1, frame)), 0);
    }
    // Rising indices prove the clip advanced between grabs. All six grabs of one paused frame
    // would pass the per-image checks alone.
    EXPECT_GT(indices.last(), indices.first()) << "the grabs were taken while playing";
}

// The last lambda names each instance after PlayingCase::name, for example
// GrabsStampTheirOwnFrame/DVTimecode.
INSTANTIATE_TEST_SUITE_P(
    Clips, ShowFormInlayPlaying,
    ::testing::Values(PlayingCase{"TimeStamp", "indexed.mkv", "naInsertTimestamp",
                                  [](qint64 k, qint64 frame) {
                                      // With frame duration d, frame 3 stamps a time of 3·d and a
                                      // duration of d.
                                      return InlayFrameRecord(k * frame, frame);
                                  }},
                      PlayingCase{"DVTimecode", "indexed.dv", "naInsertTimecode",
                                  [](qint64 k, qint64) {
                                      // Counting 25 frames a second from 0:00:00:00, frame 30
                                      // gives seconds 30/25 = 1 and frame 30%25 = 5, that is
                                      // 0:00:01:05. The seconds byte only holds clips shorter than
                                      // 256 seconds.
                                      const TDVTimecode code{0, 0, quint8(k / 25), quint8(k % 25)};
                                      // The record carries no time stamp, only the DV code entry
                                      // with the expected text.
                                      return TInlayFrameRecord{
                                          std::nullopt,
                                          TDVCodeEntry{false, true, 0, DVTimecodeText(code)}};
                                  }}),
    [](const ::testing::TestParamInfo<PlayingCase> &info) { return info.param.name; });

// Two passes. First each page control is driven and the actions are checked; then each action is
// set and the page control is checked.
TEST(ShowFormInlay, InlayPageFollowsItsActionsBothWays)
{
    TShowForm form;
    TIncrustFrame &page = *form.IncrustFrame();
    // Replacing AskColour means no colour dialog opens. QColor(0x10, 0x20, 0x30) then reads back
    // from the font as 0x302010, with red in the low byte.
    page.AskColour = [](const QColor &) { return std::optional(QColor(0x10, 0x20, 0x30)); };
    TNvActionList &gpal = *form.gpal();
    TVideoMan &vidman = *form.vidman();
    // Reads the font action afresh on each call, so each check sees the value after its own
    // control ran.
    const auto font = [&] { return vidman.Find<TFontAction>("faInsertFont")->Value(); };
    // The video window's defaults in the form the point and rectangle readers take.
    EXPECT_EQ(vidman.Find<TPointAction>("paInsertPosition")->DefaultValue(), QPoint(5000, 8200));
    EXPECT_EQ(vidman.Find<TRectAction>("raPreviewSave")->DefaultValue(), (TNvRect{0, 0, 640, 480}));

    // One step: `what` labels a failure, `control` acts, and `holds` checks the result right
    // after.
    struct Drive {
        const char *what;
        std::function<void()> control;
        std::function<bool()> holds;
    };
    // The entries run in order, and several rely on earlier ones. "custom button" expects the
    // template typed under "custom template". "inlay off" follows "sliders on". The subtitle
    // preset brings the position that "slider moved" set to 9000 back to the default 5000, 8200
    // checked above. A non-numeric size leaves the font at 14 instead of the 20 just chosen.
    const Drive controls[] = {
        {"size 20", [&] { page.cbSize->textActivated("20"); },
         [&] {
             // Choosing a number turns automatic size off as well as setting the size.
             return !gpal.Find<TBooleanAction>("baInsertAutoSize")->Value() && font().size == 20;
         }},
        {"size typed as text", [&] { page.cbSize->textActivated("big"); },
         [&] { return font().size == 14; }},
        {"size auto", [&] { page.cbSize->textActivated("auto"); },
         [&] { return gpal.Find<TBooleanAction>("baInsertAutoSize")->Value(); }},
        {"italic", [&] { page.tbItalic->click(); },
         [&] { return gpal.Find<TCheckAction>("caIncrustItalic")->Checked() && font().italic; }},
        {"text colour", [&] { page.tbFontColor->click(); },
         [&] { return font().color == 0x302010; }},
        {"border 3", [&] { page.tbBorder->menu()->actions()[3]->trigger(); },
         [&] {
             // The fourth menu entry sets width 3, and the button's caption shows the new width.
             return vidman.Find<TIntegerAction>("iaInsertBorderWidth")->Value() == 3 &&
                    page.tbBorder->text() == "3";
         }},
        {"centre", [&] { page.tbCentre->click(); },
         [&] { return vidman.Find<TIntegerAction>("iaInsertAlignLines")->Value() == 2; }},
        {"opacity 50", [&] { page.seTransparency->setValue(50); },
         [&] { return vidman.Find<TDoubleAction>("daInsertTransparency")->Value() == 0.5; }},
        {"custom template", [&] { page.edPerso1->textEdited("%F at %S"); },
         [&] { return gpal.Find<TWidestringAction>("waInsertPerso1")->Value() == "%F at %S"; }},
        {"number button", [&] { page.rbInsert[1]->click(); },
         [&] {
             // Choosing a template button also turns the inlay on. "inlay off" later depends on
             // this.
             return gpal.Find<TWidestringAction>("waIncrustPattern1")->Value() == "%N" &&
                    vidman.caInsertTextOn->Checked();
         }},
        {"sliders on", [&] { page.tbSliders->click(); },
         [&] {
             // The form is never shown in this test, so isVisible would be false.
             // isVisibleTo(&form) checks only that the slider is not hidden within the form.
             return gpal.Find<TCheckAction>("caSliders")->Checked() &&
                    form.view()->Xslider->isVisibleTo(&form);
         }},
        {"slider moved", [&] { form.view()->Yslider->setValue(1000); },
         [&] {
             // The new position must reach both the action and the inlay's own style.
             return vidman.Find<TPointAction>("paInsertPosition")->Value().y() == 9000 &&
                    form.Inlay().Style().position.y() == 9000;
         }},
        {"inlay off hides the sliders", [&] { vidman.caInsertTextOn->SetChecked(false); },
         [&] { return !gpal.Find<TCheckAction>("caSliders")->Checked(); }},
        {"subtitle preset", [&] { page.tbSoustitres->click(); },
         [&] {
             // One click of the preset must set alignment, colour, border and position together.
             return page.tbCentre->isChecked() && font().color == colors::clWhite &&
                    page.tbBorder->text() == "2" &&
                    vidman.Find<TPointAction>("paInsertPosition")->Value() == QPoint(5000, 8200);
         }},
        {"custom button", [&] { page.rbInsert[4]->click(); },
         [&] {
             return gpal.Find<TWidestringAction>("waIncrustPattern1")->Value() == "%F at %S" &&
                    page.PressedInsert() == 4;
         }},
    };
    for (const Drive &d : controls) {
        d.control();
        EXPECT_TRUE(d.holds()) << d.what;
    }

    // The opposite direction: setting an action must update the page control.
    const Drive actions[] = {
        {"opacity 0.25",
         [&] { vidman.Find<TDoubleAction>("daInsertTransparency")->SetValue(0.25); },
         [&] { return page.seTransparency->value() == 25; }},
        {"right", [&] { vidman.Find<TIntegerAction>("iaInsertAlignLines")->SetValue(1); },
         [&] { return page.tbRight->isChecked(); }},
        {"fixed size 36",
         [&] {
             // Automatic size is turned off before the size is set. With it on, the combo shows
             // "auto", as the next entry checks.
             gpal.Find<TBooleanAction>("baInsertAutoSize")->SetValue(false);
             gpal.Find<TIntegerAction>("iaInsertFontSize")->SetValue(36);
         },
         [&] { return page.cbSize->currentText() == "36"; }},
        {"auto size", [&] { gpal.Find<TBooleanAction>("baInsertAutoSize")->SetValue(true); },
         [&] { return page.cbSize->currentText() == "auto"; }},
        {"date code mode", [&] { gpal.Find<TIntegerAction>("iaInsertMode")->SetValue(3); },
         [&] { return page.rbInsert[3]->isChecked(); }},
        {"second template", [&] { gpal.Find<TWidestringAction>("waInsertPerso2")->SetValue("x"); },
         [&] { return page.edPerso2->text() == "x"; }},
        {"border 4", [&] { vidman.Find<TIntegerAction>("iaInsertBorderWidth")->SetValue(4); },
         [&] { return page.tbBorder->text() == "4"; }},
        {"bold", [&] { gpal.Find<TCheckAction>("caIncrustBold")->SetChecked(true); },
         [&] { return page.tbBold->isChecked(); }},
    };
    for (const Drive &d : actions) {
        d.control();
        EXPECT_TRUE(d.holds()) << d.what;
    }
}

// The form is not shown here either, so panel visibility is checked with isVisibleTo(&page).
TEST(ShowFormInlay, DVPageFollowsItsActionsBothWays)
{
    TShowForm form;
    TDVIncrustFrame &page = *form.DVIncrustFrame();
    TNvActionList &gpal = *form.gpal();
    // The time difference is stored as a fraction of a day: 3 hours gives 3/24 = 0.125, and 1 hour
    // gives 1/24.
    auto *difference = gpal.Find<TDoubleAction>("daDecalageHoraire");
    auto *advanced = gpal.Find<TCheckAction>("caDecalageAvance");
    // Without a video: the fictitious date, and no DV commands.
    EXPECT_TRUE(page.labVideodate->text().startsWith("Fictitious date: "));
    // With no video open, the DV date command is disabled.
    EXPECT_FALSE(action<TNopeAction>(form, "naInsertDatecode")->isEnabled());

    page.seDecalerHeures->setValue(3);
    EXPECT_DOUBLE_EQ(difference->Value(), 0.125);
    EXPECT_EQ(page.labDecalageHoraire->text(), " 03 hours");
    // The difference set on the page also reaches the inlay's values, not only the action.
    EXPECT_DOUBLE_EQ(form.Inlay().Values().timeDifference, 0.125);
    page.resetBtn->click();
    EXPECT_EQ(difference->Value(), 0.0);
    EXPECT_EQ(page.labDecalageHoraire->text(), "none");

    page.cbAdvanced->setChecked(true);
    EXPECT_TRUE(advanced->Checked());
    EXPECT_TRUE(page.panelAdvanced->isVisibleTo(&page));
    // The minutes are set before the hours; the label then shows " 01 hour 20 m".
    page.seMinute->setValue(20);
    page.seHeure->setValue(1);
    EXPECT_EQ(page.labDecalageHoraire->text(), " 01 hour 20 m");
    // Back to whole hours: 1 h 20 min rounds to 1 hour.
    page.cbAdvanced->setChecked(false);
    EXPECT_DOUBLE_EQ(difference->Value(), 1.0 / 24);
    EXPECT_EQ(page.seDecalerHeures->value(), 1);
    // A negative difference set on the action updates both the label and the whole-hour spin box.
    difference->SetValue(-1.0 / 24);
    EXPECT_EQ(page.labDecalageHoraire->text(), " -01 hour");
    EXPECT_EQ(page.seDecalerHeures->value(), -1);

    // Editing the combo writes the action, and the inlay's first date template follows.
    page.cbDatecode1->setCurrentText("hh:mm");
    EXPECT_EQ(gpal.Find<TWidestringAction>("waFormatDatecode1")->Value(), "hh:mm");
    EXPECT_EQ(form.Inlay().Templates().dateFormat[0], "hh:mm");
    gpal.Find<TWidestringAction>("waFormatDatecode1")->SetValue("yyyy");
    EXPECT_EQ(page.cbDatecode1->currentText(), "yyyy");
    gpal.Find<TWidestringAction>("waFormatDatecode2")->SetValue("dd");
    EXPECT_EQ(page.cbDatecode2->currentText(), "dd");
    gpal.Find<TWidestringAction>("waFormatDatecode2")->SetValue("yyyy");
    // "yyyy" sets the second box's text but no entry of its list, so currentIndex stays -1.
    EXPECT_EQ(page.cbDatecode2->currentIndex(), -1);
}

// The value sources follow the templates in use while the inlay is on: the
// real-date timer only for %R, DV commands only with a DV source.
TEST(ShowFormInlay, SourcesFollowTheTemplatesAndTheVideo)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("pal.dv");
    // A PAL DV file is written into the temporary folder for this test.
    ASSERT_TRUE(dvfixtures::makeDVFile(clip));
    TShowForm form;
    form.show();
    auto *textOn = form.vidman()->caInsertTextOn;
    auto *datecode = action<TNopeAction>(form, "naInsertDatecode");
    EXPECT_FALSE(datecode->isEnabled());

    action<TNopeAction>(form, "naInsertSysdateTime")->DoExecute();
    EXPECT_TRUE(form.TimerSysDate()->isActive());
    // This waits up to 2000 ms for the timer to deliver a real date to the inlay.
    EXPECT_TRUE(
        testsupport::waitFor([&] { return form.Inlay().Values().realDateTime.has_value(); }, 2000));
    // Turning the inlay off stops the timer even while the template still uses it; turning it on
    // restarts it.
    textOn->SetChecked(false);
    EXPECT_FALSE(form.TimerSysDate()->isActive());
    textOn->SetChecked(true);
    EXPECT_TRUE(form.TimerSysDate()->isActive());
    // The time stamp template has no %R, so the timer stops.
    action<TNopeAction>(form, "naInsertTimestamp")->DoExecute();
    EXPECT_FALSE(form.TimerSysDate()->isActive());

    // File name and number: sent while a template uses them, again at each
    // open and each change of the number.
    form.gpal()->Find<TWidestringAction>("waInsertPerso1")->SetValue("%F");
    form.gpal()->Find<TWidestringAction>("waInsertPerso2")->SetValue("%n");
    action<TNopeAction>(form, "naInsertPerso")->DoExecute();
    // Number 12 is sent to the inlay as "012" while a template uses %n.
    form.gpal()->Find<TIntegerAction>("iaNextNum")->SetValue(12);
    EXPECT_EQ(form.Inlay().Values().number, "012");

    ASSERT_TRUE(form.openfile(clip));
    EXPECT_EQ(form.Inlay().Values().fileName, clip);
    // Opening a DV source enables the DV date command; closing disables it again.
    EXPECT_TRUE(datecode->isEnabled());
    // The recording date the DV fixture writes, turned into the numeric form that FormatDateTime
    // takes.
    const double recorded = DateTimeToNumber(QDateTime(QDate(2004, 7, 14), QTime(10, 20, 30)));
    EXPECT_EQ(form.DVIncrustFrame()->labVideodate->text(),
              "Date of the DV video: " + FormatDateTime("ddddd tt", recorded));
    form.closefile();
    EXPECT_FALSE(datecode->isEnabled());
    EXPECT_TRUE(form.DVIncrustFrame()->labVideodate->text().startsWith("Fictitious date: "));
}

// The time code a JPEG grabbed while playing records is that of its own frame
// (the recorder counted from 00:00:00:00), not the latest one reported.
TEST(ShowFormInlay, GrabbedJpegRecordsTheTimecodeOfItsFrame)
{
    QTemporaryDir dir;
    TShowForm form;
    form.show();
    const QStringList jpegs =
        grabWhilePlaying(form, dir.path(), "indexed.dv", "naInsertTimecode", 1, 4);
    ASSERT_EQ(jpegs.size(), 4);
    for (const QString &path : jpegs) {
        const int k = fixtures::frameIndexOf(QImage(path));
        ASSERT_GE(k, 0) << path.toStdString();
        // Exiv2 reads the XMP packet written into each JPEG.
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        const auto it =
            image->xmpData().findKey(Exiv2::XmpKey("Xmp.xmpDM.startTimecode/xmpDM:timeValue"));
        ASSERT_NE(it, image->xmpData().end()) << path.toStdString();
        // At 25 frames a second, index 30 must read "00:00:01:05".
        EXPECT_EQ(it->toString(),
                  QString::asprintf("00:00:%02d:%02d", k / 25, k % 25).toStdString())
            << path.toStdString();
    }
}
