// The window's layout, written in the form the Qt form compiler produces, so that every object
// name, geometry and text sits in one place.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QVariant>
#include <QtGui/QGuiApplication>
#include <QtCore/QFile>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

class Ui_cPellixUpdaterClass {
public:
    QWidget* widget;
    QVBoxLayout* vboxLayout;
    QLabel* logoLabel;
    QLabel* lineLabel;
    QLabel* label;
    QPushButton* quitBtn;
    QGroupBox* infoGRP;
    QLabel* versionLBL;
    QProgressBar* statusPB;
    QComboBox* pellixListCB;
    QPushButton* updateBtn;
    QPushButton* resetBtn;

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

        label = new QLabel(cPellixUpdaterClass);
        label->setObjectName("label");
        label->setGeometry(QRect(0, 290, 329, 22));
        label->setAlignment(Qt::AlignCenter);
        quitBtn = new QPushButton(cPellixUpdaterClass);
        quitBtn->setObjectName("quitBtn");
        quitBtn->setGeometry(QRect(113, 252, 103, 32));
        quitBtn->setFocusPolicy(Qt::StrongFocus);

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
        updateBtn = new QPushButton(infoGRP);
        updateBtn->setObjectName("updateBtn");
        updateBtn->setGeometry(QRect(20, 110, 131, 32));
        updateBtn->setFocusPolicy(Qt::StrongFocus);
        resetBtn = new QPushButton(infoGRP);
        resetBtn->setObjectName("resetBtn");
        resetBtn->setGeometry(QRect(160, 110, 131, 32));
        resetBtn->setFocusPolicy(Qt::StrongFocus);

        // Tab goes down the window as it reads: the list, its two actions, then Quit.
        QWidget::setTabOrder(pellixListCB, updateBtn);
        QWidget::setTabOrder(updateBtn, resetBtn);
        QWidget::setTabOrder(resetBtn, quitBtn);

        retranslateUi(cPellixUpdaterClass);

        QMetaObject::connectSlotsByName(cPellixUpdaterClass);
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
        infoGRP->setTitle(QCoreApplication::translate("cPellixUpdaterClass", "Pellix device list"));
        versionLBL->setText(richText(QT_TRANSLATE_NOOP("cPellixUpdaterClass", "Version:"), false));
        updateBtn->setToolTip(richText(QT_TRANSLATE_NOOP("cPellixUpdaterClass", "Update the Pellix firmware"), true));
        updateBtn->setText(QCoreApplication::translate("cPellixUpdaterClass", "Update now"));
        resetBtn->setToolTip(richText(QT_TRANSLATE_NOOP("cPellixUpdaterClass", "Reset Pellix's settings to factory default"), true));
        resetBtn->setText(QCoreApplication::translate("cPellixUpdaterClass", "Reset settings"));
        // What a screen reader says of the controls that have no text of their own.
        pellixListCB->setAccessibleName(QCoreApplication::translate("cPellixUpdaterClass", "Pellix disks"));
        pellixListCB->setAccessibleDescription(QCoreApplication::translate(
            "cPellixUpdaterClass", "The attached Pellix disks; the update and the reset act on the one chosen"));
        statusPB->setAccessibleName(QCoreApplication::translate("cPellixUpdaterClass", "Progress"));
        statusPB->setAccessibleDescription(
            QCoreApplication::translate("cPellixUpdaterClass", "Progress of the running update or reset"));
        label->setAccessibleName(QCoreApplication::translate("cPellixUpdaterClass", "Notice"));
        label->setAccessibleDescription(
            QCoreApplication::translate("cPellixUpdaterClass", "Remarks on the package and the chosen disk"));
    }
};

namespace Ui {
class cPellixUpdaterClass : public Ui_cPellixUpdaterClass {};
} // namespace Ui
