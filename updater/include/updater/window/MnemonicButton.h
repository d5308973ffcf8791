#pragma once

// A push button whose mnemonic is given apart from its text: the text stays the caption the
// boxes and the tests read ("Update"), while the button shows its letter underlined and answers
// Alt and that letter. The letters are handed out by assignMnemonics over the buttons of a window,
// so that no two clash in any language.

#include <algorithm>
#include <vector>

#include <QKeySequence>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

class MnemonicButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // The letter at `position` of the text underlined and answering Alt and it; -1: none.
    void setMnemonicPosition(int position)
    {
        mPosition = position;
        if (position >= 0 && position < text().size())
            setShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, letterKey(text().at(position)))));
        else
            setShortcut(QKeySequence());
        update();
    }
    int mnemonicPosition() const { return mPosition; }
    // The key of a letter as the keyboard sends it; Qt::Key_unknown for one it has no key for.
    static Qt::Key letterKey(QChar letter)
    {
        const QKeySequence key(QString(letter.toUpper()));
        return key.isEmpty() ? Qt::Key_unknown : key[0].key();
    }
    // The text as drawn: the mnemonic marked with '&' (and any '&' of the text doubled).
    QString markedText() const
    {
        QString marked;
        for (int i = 0; i < text().size(); ++i) {
            if (i == mPosition)
                marked += QLatin1Char('&');
            marked += text().at(i);
            if (text().at(i) == QLatin1Char('&'))
                marked += QLatin1Char('&');
        }
        return marked;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = markedText();
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    int mPosition = -1;
};

// Gives each button, in order, the first letter of its text that no earlier one has: the actions
// first, so that they keep their initials. A button whose letters are all taken has none.
inline void assignMnemonics(const std::vector<MnemonicButton*>& buttons)
{
    std::vector<QChar> taken;
    for (MnemonicButton* button : buttons) {
        int chosen = -1;
        const QString text = button->text();
        for (int i = 0; i < text.size() && chosen < 0; ++i) {
            const QChar letter = text.at(i).toLower();
            if (!letter.isLetterOrNumber() || MnemonicButton::letterKey(text.at(i)) == Qt::Key_unknown)
                continue;
            if (std::find(taken.begin(), taken.end(), letter) == taken.end())
                chosen = i;
        }
        if (chosen >= 0)
            taken.push_back(text.at(chosen).toLower());
        // Again even at the same place: the text, and with it the letter, may have changed.
        button->setMnemonicPosition(chosen);
    }
}
