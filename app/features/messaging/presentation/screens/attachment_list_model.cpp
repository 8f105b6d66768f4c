#include "attachment_list_model.h"

#include "features/messaging/presentation/messaging_texts.h"

namespace olvex {

using messaging_texts::AttachmentKind;

void AttachmentListModel::setFiles(const QList<AppFile> &files)
{
    if (files == m_files)
        return;
    beginResetModel();
    m_files = files;
    endResetModel();
}

int AttachmentListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_files.size()); }

QVariant AttachmentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const AppFile &f = m_files.at(index.row());
    const AttachmentKind kind = messaging_texts::attachmentKind(f.extension());
    switch (role) {
    case NameRole: return f.name();
    case SizeTextRole: return messaging_texts::fileSize(f.size());
    case KindRole: {
        static const char *const names[] = { "image", "video", "audio", "document" };
        return QString::fromLatin1(names[int(kind)]);
    }
    case ExtensionLabelRole: return f.extension().toUpper();
    case PictureRole:
        // The image decoder reads the bytes whatever the type says; a file that does not
        // decode makes the view fall back to the file icon.
        if (kind != AttachmentKind::image)
            return QString();
        return QStringLiteral("data:image/%1;base64,").arg(f.extension()) + QString::fromLatin1(f.bytes().toBase64());
    default: return {};
    }
}

QHash<int, QByteArray> AttachmentListModel::roleNames() const
{
    return { { NameRole, "name" }, { SizeTextRole, "sizeText" }, { KindRole, "kind" },
        { ExtensionLabelRole, "extensionLabel" }, { PictureRole, "picture" } };
}

} // namespace olvex
