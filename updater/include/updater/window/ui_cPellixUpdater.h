// The window's layout, written in the form the Qt form compiler produces, so that every object
// name, geometry and text sits in one place.
#pragma once

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QVariant>
#include <QtGui/QGuiApplication>
#include <QtCore/QFile>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QFontMetrics>
#include <QtGui/QTextDocument>
#include <QtWidgets/QStyle>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include "updater/window/MnemonicButton.h"

class Ui_cPellixUpdaterClass {
public:
    QWidget* widget;
    QVBoxLayout* vboxLayout;
    QLabel* logoLabel;
    QLabel* lineLabel;
    QLabel* label;
    // The buttons are MnemonicButtons: each shows a letter of its own underlined and answers
    // Alt and it, in every language (assignMnemonics, at every layout).
    QPushButton* quitBtn;
    // "Open package…", beside Quit: shown only while the window has no package.
    QPushButton* openBtn;
    QGroupBox* infoGRP;
    QLabel* versionLBL;
    QProgressBar* statusPB;
    QComboBox* pellixListCB;
    QPushButton* updateBtn;
    QPushButton* resetBtn;
    // "Update all", beside updateBtn: shown only while the list holds more than one disk, so
    // that the window of one disk is exactly as drawn.
    QPushButton* updateAllBtn;
    // During "Update all": one row per disk (its name, step and percent over its progress bar),
    // under the action buttons; hidden otherwise. The window fills it (cPellixUpdater.cpp).
    QWidget* allProgress;
    QVBoxLayout* allProgressLayout;
    // The rows scroll in here when the window would otherwise grow past the screen.
    QScrollArea* allProgressScroll;
    // The banner's subtitle, drawn as text over the banner picture so that it speaks the user's
    // language and a screen reader reads it.
    QLabel* subtitleLabel;
    // The size the window has grown to: it never shrinks while it lives (a long status that
    // comes and goes does not make it jump twice), nor below the size it was laid out at.
    QSize grownSize;

    // The layout as drawn, at a scale of 1 with the English texts: the window is exactly this,
    // and grows from it only where a text needs more room.
    static constexpr int kWindowWidth = 329;
    static constexpr int kWindowHeight = 312;
    static constexpr int kBannerHeight = 99;
    static constexpr int kBoxLeft = 8, kBoxRightMargin = 10, kBoxTop = 105;
    static constexpr int kInnerMargin = 15;       // list, version and progress bar inside the box
    static constexpr int kButtonMargin = 20, kButtonGap = 9; // the two action buttons inside the box
    static constexpr int kListTop = 32, kListHeight = 26;
    static constexpr int kVersionHeight = 22, kProgressHeight = 20, kButtonHeight = 32;
    static constexpr int kBottomMargin = 2;       // under the action buttons: the box's frame
    static constexpr int kQuitWidth = 103, kFooterHeight = 22, kGap = 6;
    static constexpr int kFooterPadding = 4;      // either side of the footer's text
    static constexpr int kSubtitleLeft = 76, kSubtitleMiddle = 61;

    void setupUi(QWidget* cPellixUpdaterClass)
    {
        if (cPellixUpdaterClass->objectName().isEmpty())
            cPellixUpdaterClass->setObjectName("cPellixUpdaterClass");
        cPellixUpdaterClass->resize(329, 312);
        QSizePolicy sizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        sizePolicy.setHorizontalStretch(0);
        sizePolicy.setVerticalStretch(0);
        sizePolicy.setHeightForWidth(cPellixUpdaterClass->sizePolicy().hasHeightForWidth());
        cPellixUpdaterClass->setSizePolicy(sizePolicy);
        cPellixUpdaterClass->setMinimumSize(QSize(329, 312));
        cPellixUpdaterClass->setMaximumSize(QSize(329, 312));
        cPellixUpdaterClass->setContextMenuPolicy(Qt::DefaultContextMenu);

        widget = new QWidget(cPellixUpdaterClass);
        widget->setObjectName("widget");
        widget->setGeometry(QRect(0, 0, 329, 99));
        vboxLayout = new QVBoxLayout(widget);
        vboxLayout->setSpacing(0);
        vboxLayout->setObjectName("vboxLayout");
        vboxLayout->setContentsMargins(0, 0, 0, 0);
        logoLabel = new QLabel(widget);
        logoLabel->setObjectName("logoLabel");
        logoLabel->setPixmap(sharpPixmap(QString::fromUtf8(":/images/Resources/logo.bmp")));
        vboxLayout->addWidget(logoLabel);
        lineLabel = new QLabel(widget);
        lineLabel->setObjectName("lineLabel");
        lineLabel->setPixmap(sharpPixmap(QString::fromUtf8(":/images/Resources/bg_horizontal.bmp")));
        vboxLayout->addWidget(lineLabel);
        subtitleLabel = new QLabel(logoLabel);
        subtitleLabel->setObjectName("subtitleLabel");
        subtitleLabel->setTextFormat(Qt::PlainText);
        QFont subtitleFont = subtitleLabel->font();
        subtitleFont.setPixelSize(13);
        subtitleFont.setBold(true);
        subtitleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        subtitleLabel->setFont(subtitleFont);
        QPalette subtitlePalette = subtitleLabel->palette();
        subtitlePalette.setColor(QPalette::WindowText, QColor(170, 200, 240));
        subtitleLabel->setPalette(subtitlePalette);

        label = new QLabel(cPellixUpdaterClass);
        label->setObjectName("label");
        label->setGeometry(QRect(0, 290, 329, 22));
        label->setAlignment(Qt::AlignCenter);
        quitBtn = new MnemonicButton(cPellixUpdaterClass);
        quitBtn->setObjectName("quitBtn");
        quitBtn->setGeometry(QRect(113, 252, 103, 32));
        quitBtn->setFocusPolicy(Qt::StrongFocus);
        openBtn = new MnemonicButton(cPellixUpdaterClass);
        openBtn->setObjectName("openBtn");
        openBtn->setFocusPolicy(Qt::StrongFocus);
        openBtn->hide();

        infoGRP = new QGroupBox(cPellixUpdaterClass);
        infoGRP->setObjectName("infoGRP");
        infoGRP->setGeometry(QRect(8, 105, 311, 141));
        versionLBL = new QLabel(infoGRP);
        versionLBL->setObjectName("versionLBL");
        versionLBL->setGeometry(QRect(15, 57, 281, 22));
        versionLBL->setAlignment(Qt::AlignCenter);
        statusPB = new QProgressBar(infoGRP);
        statusPB->setObjectName("statusPB");
        statusPB->setGeometry(QRect(15, 82, 281, 20));
        statusPB->setValue(0);
        statusPB->setTextVisible(false);
        statusPB->setOrientation(Qt::Horizontal);
        statusPB->setRange(0, 100);
        pellixListCB = new QComboBox(infoGRP);
        pellixListCB->setObjectName("pellixListCB");
        pellixListCB->setGeometry(QRect(15, 32, 281, 26));
        QSizePolicy listPolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        listPolicy.setHorizontalStretch(0);
        listPolicy.setVerticalStretch(0);
        listPolicy.setHeightForWidth(pellixListCB->sizePolicy().hasHeightForWidth());
        pellixListCB->setSizePolicy(listPolicy);
        // Its size hint follows its entries, so that the window can make room for the longest.
        pellixListCB->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        updateBtn = new MnemonicButton(infoGRP);
        updateBtn->setObjectName("updateBtn");
        updateBtn->setGeometry(QRect(20, 107, 131, 32));
        updateBtn->setFocusPolicy(Qt::StrongFocus);
        resetBtn = new MnemonicButton(infoGRP);
        resetBtn->setObjectName("resetBtn");
        resetBtn->setGeometry(QRect(160, 107, 131, 32));
        resetBtn->setFocusPolicy(Qt::StrongFocus);
        updateAllBtn = new MnemonicButton(infoGRP);
        updateAllBtn->setObjectName("updateAllBtn");
        updateAllBtn->setFocusPolicy(Qt::StrongFocus);
        updateAllBtn->hide();
        allProgressScroll = new QScrollArea(infoGRP);
        allProgressScroll->setObjectName("allProgressScroll");
        allProgressScroll->setFrameShape(QFrame::NoFrame);
        allProgressScroll->setWidgetResizable(true);
        allProgressScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        allProgressScroll->viewport()->setAutoFillBackground(false);
        allProgressScroll->hide();
        allProgress = new QWidget();
        allProgress->setObjectName("allProgress");
        allProgressLayout = new QVBoxLayout(allProgress);
        allProgressLayout->setObjectName("allProgressLayout");
        allProgressLayout->setContentsMargins(0, 0, 0, 0);
        allProgressLayout->setSpacing(2);
        allProgressScroll->setWidget(allProgress);
        allProgress->hide();

        // Tab goes down the window as it reads: the list, its actions, then Quit.
        QWidget::setTabOrder(pellixListCB, updateBtn);
        QWidget::setTabOrder(updateBtn, updateAllBtn);
        QWidget::setTabOrder(updateAllBtn, resetBtn);
        QWidget::setTabOrder(resetBtn, openBtn);
        QWidget::setTabOrder(openBtn, quitBtn);

        // Fonts, all "Lucida Grande": 10 for the footer, 11 for the group box, 12 for the rest.
        label->setFont(windowFont(10));
        infoGRP->setFont(windowFont(11));
        for (QWidget* control : {static_cast<QWidget*>(pellixListCB), static_cast<QWidget*>(versionLBL),
                                 static_cast<QWidget*>(updateBtn), static_cast<QWidget*>(resetBtn),
                                 static_cast<QWidget*>(updateAllBtn), static_cast<QWidget*>(quitBtn),
                                 static_cast<QWidget*>(openBtn)})
            control->setFont(windowFont(12));

        retranslateUi(cPellixUpdaterClass);

        QMetaObject::connectSlotsByName(cPellixUpdaterClass);
    }

    // The window's font, family "Lucida Grande", at `points` as laid out. The window's geometry
    // was laid out where a point is a pixel (72 dpi). Sized in points on a 96-dpi desktop the
    // texts would grow by a third, so the size is given in pixels: the texts look as they were
    // laid out, and the window grows where a language's words still need more room.
    static QFont windowFont(int points)
    {
        QFont font(QStringLiteral("Lucida Grande"));
        font.setPixelSize(points);
        return font;
    }

    // The picture at `path`, or on a screen scaled by 2 or more its "@2x" twin drawn at twice the
    // resolution, marked as such so that it takes the same room and stays sharp.
    static QPixmap sharpPixmap(const QString& path, qreal ratio = -1)
    {
        if (ratio < 0)
            ratio = qApp ? qApp->devicePixelRatio() : 1.0;
        if (ratio > 1.0) {
            QString twice = path;
            twice.insert(path.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
            QPixmap sharp(twice);
            if (!sharp.isNull()) {
                sharp.setDevicePixelRatio(2.0);
                return sharp;
            }
        }
        return QPixmap(path);
    }

    // The icon at `path` with its "@2x" twin beside it, whatever the scale of the screen the
    // application started on (QIcon looks for the twin only when that scale is above 1).
    static QIcon sharpIcon(const QString& path)
    {
        QIcon icon(path);
        QString twice = path;
        twice.insert(path.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        if (QFile::exists(twice))
            icon.addFile(twice);
        return icon;
    }

    // A one-paragraph rich-text document in the layout designer's usual form; `visible` is marked
    // with QT_TRANSLATE_NOOP where it is given, so that lupdate finds it.
    static QString richText(const char* visible, bool blackSpan)
    {
        const QString body = QCoreApplication::translate("cPellixUpdaterClass", visible);
        return QStringLiteral(
                   "<html><head><meta name=\"qrichtext\" content=\"1\" /></head>"
                   "<body style=\" white-space: pre-wrap; font-family:MS Shell Dlg; "
                   "font-weight:400; font-style:normal; text-decoration:none;\">"
                   "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; "
                   "margin-right:0px; -qt-block-indent:0; text-indent:0px;\">%1</p>"
                   "</body></html>")
            .arg(blackSpan ? QStringLiteral("<span style=\" color:#000000;\">%1</span>").arg(body)
                           : body);
    }

    void retranslateUi(QWidget* cPellixUpdaterClass)
    {
        cPellixUpdaterClass->setWindowTitle(
            QCoreApplication::translate("cPellixUpdaterClass", "Pellix updater"));
        logoLabel->setText(QString());
        lineLabel->setText(QString());
        label->setText(richText(QT_TRANSLATE_NOOP("cPellixUpdaterClass", "Back up your data before you update your Pellix."), false));
        quitBtn->setText(QCoreApplication::translate("cPellixUpdaterClass", "Quit"));
        openBtn->setText(QCoreApplication::translate("cPellixUpdaterClass", "Open package…"));
        openBtn->setAccessibleDescription(
            QCoreApplication::translate("cPellixUpdaterClass", "Choose the update package to update or reset a disk with"));
        infoGRP->setTitle(QCoreApplication::translate("cPellixUpdaterClass", "Pellix device list"));
        versionLBL->setText(richText(QT_TRANSLATE_NOOP("cPellixUpdaterClass", "Version:"), false));
        updateBtn->setToolTip(richText(QT_TRANSLATE_NOOP("cPellixUpdaterClass", "Update the Pellix firmware"), true));
        updateBtn->setText(QCoreApplication::translate("cPellixUpdaterClass", "Update now"));
        resetBtn->setToolTip(richText(QT_TRANSLATE_NOOP("cPellixUpdaterClass", "Reset Pellix's settings to factory default"), true));
        resetBtn->setText(QCoreApplication::translate("cPellixUpdaterClass", "Reset settings"));
        updateAllBtn->setToolTip(richText(QT_TRANSLATE_NOOP("cPellixUpdaterClass", "Update every Pellix disk of the list at once"), true));
        updateAllBtn->setText(QCoreApplication::translate("cPellixUpdaterClass", "Update all"));
        allProgress->setAccessibleName(QCoreApplication::translate("cPellixUpdaterClass", "Progress of each disk"));
        // The rows' frame and the bar that scrolls them are named after what they hold.
        allProgressScroll->setAccessibleName(allProgress->accessibleName());
        allProgressScroll->verticalScrollBar()->setAccessibleName(allProgress->accessibleName());
        for (QWidget* part : allProgressScroll->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            part->setAccessibleName(allProgress->accessibleName());
        // What a screen reader says of the controls that have no text of their own.
        pellixListCB->setAccessibleName(QCoreApplication::translate("cPellixUpdaterClass", "Pellix disks"));
        pellixListCB->setAccessibleDescription(QCoreApplication::translate(
            "cPellixUpdaterClass", "The attached Pellix disks; the update and the reset act on the one chosen"));
        statusPB->setAccessibleName(QCoreApplication::translate("cPellixUpdaterClass", "Progress"));
        statusPB->setAccessibleDescription(
            QCoreApplication::translate("cPellixUpdaterClass", "Progress of the running update or reset"));
        label->setAccessibleDescription(
            QCoreApplication::translate("cPellixUpdaterClass", "Remarks on the package and the chosen disk"));
        subtitleLabel->setText(QCoreApplication::translate("cPellixUpdaterClass", "FIRMWARE UPDATER"));
        // The pictures and their frame have names of their own; every text a control shows is
        // also its accessible name or description, as plain text: a screen reader reads neither
        // markup nor a name without the words on screen.
        widget->setAccessibleName(QCoreApplication::translate("cPellixUpdaterClass", "Header"));
        logoLabel->setAccessibleName(QCoreApplication::translate("cPellixUpdaterClass", "Pellix logo"));
        lineLabel->setAccessibleName(QCoreApplication::translate("cPellixUpdaterClass", "Separator"));
        updateBtn->setAccessibleDescription(plainText(updateBtn->toolTip()));
        resetBtn->setAccessibleDescription(plainText(resetBtn->toolTip()));
        updateAllBtn->setAccessibleDescription(plainText(updateAllBtn->toolTip()));
        showNotice(label->text());
        fitToContents(cPellixUpdaterClass);
    }

    // A text as a screen reader is to read it: rich text without its markup, plain text as it is.
    static QString plainText(const QString& text)
    {
        if (!Qt::mightBeRichText(text))
            return text;
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText().replace(QChar::Nbsp, QLatin1Char(' ')).trimmed();
    }

    // The footer's notice (rich text), named by its own words.
    void showNotice(const QString& richNotice)
    {
        label->setText(richNotice);
        label->setAccessibleName(plainText(richNotice));
    }

    // The version label's text in the given format, named by its own words; an empty label is
    // hidden, so that nothing nameless is left on screen.
    void showVersion(const QString& text, Qt::TextFormat format)
    {
        versionLBL->setTextFormat(format);
        versionLBL->setText(text);
        versionLBL->setAccessibleName(format == Qt::PlainText ? text : plainText(text));
        versionLBL->setVisible(!text.isEmpty());
    }

    // Lays the window out as drawn, grown wherever a text needs more room than the drawing gives
    // it: the widgets take their size from their content (in whatever language, font and scale)
    // and the window grows around them, by at least `minimumWidth` for its title. Past
    // `maximumHeight` (0: no limit; the screen's room) the rows of "Update all" scroll.
    void fitToContents(QWidget* window, int minimumWidth = 0, int maximumHeight = 0)
    {
        assignMnemonics({static_cast<MnemonicButton*>(updateBtn), static_cast<MnemonicButton*>(updateAllBtn),
                         static_cast<MnemonicButton*>(resetBtn), static_cast<MnemonicButton*>(openBtn),
                         static_cast<MnemonicButton*>(quitBtn)});
        const QSize update = updateBtn->sizeHint(), reset = resetBtn->sizeHint(), quit = quitBtn->sizeHint();
        // "Update all" takes its place between the two actions when it is shown; all three then
        // share the row, each as wide as the widest needs.
        const bool allShown = !updateAllBtn->isHidden();
        const QSize all = allShown ? updateAllBtn->sizeHint() : QSize();
        const int actions = allShown ? 3 : 2;
        const int buttonWidth = allShown ? std::max({update.width(), reset.width(), all.width()})
                                         : std::max({131, update.width(), reset.width()});
        const int buttonHeight = std::max({kButtonHeight, update.height(), reset.height(), all.height()});
        // "Open package…" shares Quit's row while it is shown, both as wide as the wider needs.
        const bool openShown = !openBtn->isHidden();
        const int quitWidth = std::max({kQuitWidth, quit.width(), openShown ? openBtn->sizeHint().width() : 0});
        const int quitHeight = std::max({kButtonHeight, quit.height(), openShown ? openBtn->sizeHint().height() : 0});
        const QSize list = pellixListCB->sizeHint();
        const QSize version = versionLBL->sizeHint();
        const QSize footer = label->sizeHint();
        const bool rowsShown = !allProgress->isHidden();
        const QSize rows = rowsShown ? allProgress->sizeHint() : QSize();
        // The heights come first: whether the rows scroll decides whether they need a scroll bar's width.
        const int listHeight = std::max(kListHeight, list.height());
        const int versionHeight = std::max(kVersionHeight, version.height());
        const int versionTop = kListTop + listHeight - 1; // as drawn: it tucks under the list by a pixel
        const int progressTop = versionTop + versionHeight + 3;
        const int buttonTop = progressTop + kProgressHeight + 5;
        // A footer that wraps (a notice with notes under it) takes the window's width, and the
        // height its lines need at that width.
        const bool footerWraps = label->wordWrap();
        const int footerHeight =
            footerWraps ? std::max(kFooterHeight,
                                   label->heightForWidth(std::max({kWindowWidth, grownSize.width(), minimumWidth})
                                                         - 2 * kFooterPadding))
                        : std::max(kFooterHeight, footer.height());
        const int withoutRows = kBoxTop + buttonTop + buttonHeight + kBottomMargin + kGap + quitHeight + kGap + footerHeight;
        const int grownHeight = std::max({kWindowHeight, grownSize.height(), withoutRows});
        int rowsHeight = rowsShown ? rows.height() : 0;
        const bool scrolling = rowsShown && maximumHeight > 0 && grownHeight + rowsHeight + kGap > maximumHeight;
        if (scrolling) {
            // At least one row stays in sight, whatever the screen.
            const int oneRow = rows.height() / std::max(1, allProgressLayout->count() / 2);
            rowsHeight = std::max(oneRow, maximumHeight - grownHeight - kGap);
        }
        const int scrollBar = scrolling ? allProgressScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
        // A label's hint is its text's advance; the glyphs may reach a pixel past it either side.
        const int innerNeed = std::max({kWindowWidth - kBoxLeft - kBoxRightMargin - 2 * kInnerMargin, list.width(),
                                        version.width() + 2, rows.width() + 2 + scrollBar});
        // The group box's title with the room its frame takes either side.
        const int titleNeed = infoGRP->fontMetrics().horizontalAdvance(infoGRP->title()) + 4 * kInnerMargin;
        const int subtitleNeed = kSubtitleLeft + subtitleLabel->sizeHint().width() + kInnerMargin;

        int width = std::max({kWindowWidth, grownSize.width(), minimumWidth, subtitleNeed,
                              footerWraps ? 0 : footer.width() + 2 * kFooterPadding,
                              (openShown ? 2 * quitWidth + kButtonGap : quitWidth) + 2 * kInnerMargin});
        const int boxChrome = kBoxLeft + kBoxRightMargin;
        width = std::max({width, innerNeed + 2 * kInnerMargin + boxChrome,
                          actions * buttonWidth + (actions - 1) * kButtonGap + 2 * kButtonMargin + boxChrome,
                          titleNeed + boxChrome});
        const int boxWidth = width - boxChrome;
        const int inner = boxWidth - 2 * kInnerMargin;
        const int actionWidth = (boxWidth - (actions - 1) * kButtonGap - 2 * kButtonMargin) / actions;

        // The rows of "Update all" lengthen the box while they are shown; the window takes its
        // size back when they go, since they are not part of the size it grew to.
        const int rowsTop = buttonTop + buttonHeight + kGap;
        allProgressScroll->setVerticalScrollBarPolicy(scrolling ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        const int extra = rowsShown ? rowsHeight + kGap : 0;
        const int boxHeight = buttonTop + buttonHeight + kBottomMargin + extra;
        const int quitTop = kBoxTop + boxHeight + kGap;
        const int footerTop = quitTop + quitHeight + kGap;
        const int height = grownHeight + extra;

        widget->setGeometry(QRect(0, 0, width, kBannerHeight));
        const QSize subtitle = subtitleLabel->sizeHint();
        subtitleLabel->setGeometry(QRect(kSubtitleLeft, kSubtitleMiddle - subtitle.height() / 2, subtitle.width(),
                                         subtitle.height()));
        infoGRP->setGeometry(QRect(kBoxLeft, kBoxTop, boxWidth, boxHeight));
        // The list sizes itself to its entries on a timer of its own a moment after they change;
        // held to the size given here, it cannot shrink away from the layout afterwards. Its
        // size hint still follows its entries, and the next layout takes it from there.
        pellixListCB->setFixedSize(inner, listHeight);
        pellixListCB->setGeometry(QRect(kInnerMargin, kListTop, inner, listHeight));
        versionLBL->setGeometry(QRect(kInnerMargin, versionTop, inner, versionHeight));
        statusPB->setGeometry(QRect(kInnerMargin, progressTop, inner, kProgressHeight));
        updateBtn->setGeometry(QRect(kButtonMargin, buttonTop, actionWidth, buttonHeight));
        if (allShown)
            updateAllBtn->setGeometry(QRect(kButtonMargin + actionWidth + kButtonGap, buttonTop, actionWidth, buttonHeight));
        resetBtn->setGeometry(QRect(kButtonMargin + (actions - 1) * (actionWidth + kButtonGap), buttonTop, actionWidth,
                                    buttonHeight));
        allProgressScroll->setVisible(rowsShown);
        if (rowsShown)
            allProgressScroll->setGeometry(QRect(kInnerMargin, rowsTop, inner, rowsHeight));
        if (openShown) {
            const int left = (width - 2 * quitWidth - kButtonGap) / 2;
            openBtn->setGeometry(QRect(left, quitTop, quitWidth, quitHeight));
            quitBtn->setGeometry(QRect(left + quitWidth + kButtonGap, quitTop, quitWidth, quitHeight));
        } else {
            quitBtn->setGeometry(QRect((width - quitWidth) / 2, quitTop, quitWidth, quitHeight));
        }
        label->setGeometry(QRect(0, footerTop + (height - footerTop - footerHeight), width, footerHeight));

        grownSize = QSize(width, grownHeight);
        const QSize size(width, height);
        window->setMinimumSize(size);
        window->setMaximumSize(size);
        window->resize(size);
    }
};

namespace Ui {
class cPellixUpdaterClass : public Ui_cPellixUpdaterClass {};
} // namespace Ui
