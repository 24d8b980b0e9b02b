#pragma once

#include <QMdiSubWindow>

class QAbstractButton;

namespace kvitor {

// A child window of the main window. The form's object name ("Form1") and caption
// are the sub-window's, so that its outer size, its state and its closing are the
// window's own; its controls live in the content widget.
class ChildWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    enum class Frame {
        Sizable,     // opens maximised, sizable border; the designed size is the outer size
        FixedSingle, // fixed size, no minimise and no maximise button; the designed size is
                     // the area inside the frame, where the controls stand
    };

    ChildWindow(const QString& objectName, const QString& caption, Frame frame, int widthTwips,
                int heightTwips, QWidget* parent = nullptr);

    // The widget on which the controls are placed in twips from its top left corner.
    QWidget* content() const { return m_content; }

    Frame frame() const { return m_frame; }

    // Makes the button the window's cancel button: the Esc key presses it.
    void setCancelButton(QAbstractButton* button);

protected:
    bool event(QEvent* event) override;

private:
    // A sub-window's frame is known only once the workspace has styled it.
    void fitFixedSize();

    QWidget* m_content;
    QSize m_designedSize;
    Frame m_frame;
};

} // namespace kvitor
