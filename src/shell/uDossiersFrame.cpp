/*
 * Builds the image-saving settings page and binds its widgets to actions of the window's list. The
 * constructor only lays out the widgets. Bind then ties each widget to its action, mostly through
 * the bindings helpers; the root-length field and the quality slider are wired by hand. Each
 * hand-wired link runs both ways: a widget edit sets the action, and the action's after-apply
 * updates the widget. Equality checks or signal blockers stop either direction from feeding back
 * into the other.
 */
#include "uDossiersFrame.h"

#include "actions/uActionList.h"
#include "actions/uScriptAction.h"
#include "capture/uImageNaming.h"
#include "uFrameBindings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

using namespace bindings;

TDossiersFrame::TDossiersFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("SaveImagesFrame"));
    auto *form = new QFormLayout(this);
    deDossierSave = new QLineEdit(this);
    form->addRow(new QLabel(QStringLiteral("Folder where to save the pictures"), this));
    form->addRow(deDossierSave);
    rbUtiliserRacine = new QRadioButton(QStringLiteral("Use the following root:"), this);
    NomRacineEdit = new QLineEdit(this);
    form->addRow(rbUtiliserRacine, NomRacineEdit);
    rbUtiliserNomVideo = new QRadioButton(QStringLiteral("Use the names of video files"), this);
    form->addRow(rbUtiliserNomVideo);
    cbLimiterLongueur =
        new QCheckBox(QStringLiteral("Set a maximum length for the root name"), this);
    form->addRow(cbLimiterLongueur);
    RacineLengthEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Maximum length:"), RacineLengthEdit);
    rbTimestamp = new QRadioButton(QStringLiteral("Add timestamp"), this);
    form->addRow(rbTimestamp);
    rbNumero = new QRadioButton(QStringLiteral("Number from"), this);
    seNextNum = new QSpinBox(this);
    // Next number 0..999999; the digit count below is 1..16.
    seNextNum->setRange(0, 999999);
    form->addRow(rbNumero, seNextNum);
    DigitsEdit = new QSpinBox(this);
    DigitsEdit->setRange(1, 16);
    form->addRow(QStringLiteral("Number of digits:"), DigitsEdit);
    // Each set of radio buttons is its own group: one widget parent each.
    auto *formats = new QWidget(this);
    rbBmp = new QRadioButton(QStringLiteral("bmp"), formats);
    rbJpeg = new QRadioButton(QStringLiteral("jpeg"), formats);
    rbPng = new QRadioButton(QStringLiteral("png"), formats);
    auto *row = new QHBoxLayout(formats);
    for (QRadioButton *format : {rbBmp, rbJpeg, rbPng})
        row->addWidget(format);
    form->addRow(formats);
    // The slider and its label both start at 50 until Bind applies the action's value.
    tbQuality = new QSlider(Qt::Horizontal, this);
    tbQuality->setRange(1, 100);
    tbQuality->setValue(50);
    labQuality = new QLabel(QStringLiteral("50"), this);
    form->addRow(QStringLiteral("Jpeg quality"), labQuality);
    form->addRow(tbQuality);
    // A group per pair: the root pair and the suffix pair share a parent.
    const std::pair<QRadioButton *, QRadioButton *> pairs[] = {
        {rbUtiliserRacine, rbUtiliserNomVideo}, {rbTimestamp, rbNumero}};
    // Each QButtonGroup makes its two buttons exclusive only with each other, not with the other
    // pair that shares the same parent.
    for (const auto &[first, second] : pairs) {
        auto *group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
    }
}

void TDossiersFrame::Bind(TNvActionList &g)
{
    Text(g.Find<TWidestringAction>(QStringLiteral("waDossierSave")), deDossierSave);
    Text(g.Find<TWidestringAction>(QStringLiteral("waDefaultRacine")), NomRacineEdit);
    Pair(g.Find<TIntegerAction>(QStringLiteral("iaNomFichierImage")), rbUtiliserRacine,
         rbUtiliserNomVideo, 1);
    Pair(g.Find<TIntegerAction>(QStringLiteral("iaImageAjouter")), rbTimestamp, rbNumero, 1);
    Choice(g.Find<TIntegerAction>(QStringLiteral("iaImageExtension")),
           {{rbBmp, 0}, {rbPng, kPngExtension}}, rbJpeg, 1);
    Spin(g.Find<TIntegerAction>(QStringLiteral("iaNextNum")), seNextNum);
    Spin(g.Find<TIntegerAction>(QStringLiteral("iaDigits")), DigitsEdit);

    Check(g.Find<TBooleanAction>(QStringLiteral("baLimiterLongueur")), cbLimiterLongueur);
    // Text that is not a number reads as 0.
    auto *length = g.Find<TIntegerAction>(QStringLiteral("iaRacineLength"));
    // textEdited fires only for user typing, not for setText, so the rewrite below does not loop
    // back. Text such as "12a" fails toInt and sets 0.
    connect(RacineLengthEdit, &QLineEdit::textEdited, this,
            [length](const QString &t) { length->SetValue(t.toInt()); });
    AfterApply(length, [this](const qint32 &v) {
        // The field is rewritten when it differs or is empty. An empty field also reads as 0, so
        // without the isEmpty test an applied 0 would leave it blank instead of showing "0".
        if (RacineLengthEdit->text().toInt() != v || RacineLengthEdit->text().isEmpty())
            RacineLengthEdit->setText(QString::number(v));
    });
    auto *quality = g.Find<TIntegerAction>(QStringLiteral("iaJpegCompressionQuality"));
    // The slider sets the action only on a real change.
    connect(tbQuality, &QSlider::valueChanged, this, [quality](int v) {
        if (quality->Value() != v)
            quality->SetValue(v);
    });
    AfterApply(quality, [this](const qint32 &v) {
        // Blocking stops setValue from re-entering the slider handler. The label is updated only
        // here, so it follows the applied value, whether that came from the slider or elsewhere.
        const QSignalBlocker block(tbQuality);
        tbQuality->setValue(v);
        labQuality->setText(QString::number(v));
    });
}
