#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace olvex {

// Whether the view that asked for something is still there and shown: work that ends after
// its view closed leaves the screen alone.
bool isShown(const QPointer<QObject> &context);

// Shows the text in the message bar of the nearest view around `context` that has one
// (a `showMessageBar(text)` function), if that view is shown.
void showMessageBar(const QPointer<QObject> &context, const QString &text);

} // namespace olvex
