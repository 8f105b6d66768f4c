#pragma once

#include "core/utils/app_file.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The attachments waiting to be sent, as thumbnails: name, size, kind and picture.
class AttachmentListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by TimelineScreenModel")
public:
    // Roles: name, sizeText, kind ("image", "video", "audio", "document"), extensionLabel (upper
    // case), picture (an image's data URL, empty for other kinds).
    enum Role { NameRole = Qt::UserRole + 1, SizeTextRole, KindRole, ExtensionLabelRole, PictureRole };
    using QAbstractListModel::QAbstractListModel;

    void setFiles(const QList<AppFile> &files);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        AppFile file;
        // The image as a data URL, made once when the file arrives: empty for other kinds.
        QString picture;
    };
    QList<Row> m_rows;
};

} // namespace olvex
