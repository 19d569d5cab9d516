#pragma once

#include <QCheckBox>
#include <QPalette>

// A check box's words in white on the dark dialogs. A style sheet's colour
// would paint the tick white on the box's white too; the palette's window
// text colours the words only.
inline void LightText(QCheckBox& box)
{
    QPalette palette = box.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    box.setPalette(palette);
}
