/*
 * Turns a list of pending files into rows for a view. setFiles compares the new list with the held
 * rows and, if they differ, swaps in new rows under a model reset; data then reads the stored
 * picture and works out the other texts on request.
 */
#include "attachment_list_model.h"

#include "features/messaging/presentation/messaging_texts.h"

#include <algorithm>

namespace olvex {

using messaging_texts::AttachmentKind;

namespace {

// The image decoder reads the bytes whatever the type says; a file that does not decode
// makes the view fall back to the file icon.
QString pictureOf(const AppFile &f)
{
    if (messaging_texts::attachmentKind(f.extension()) != AttachmentKind::image)
        return {};
    // Base64 makes four characters of three bytes, so a 3 MB image becomes about 4 million
    // characters; that is why the row stores the result.
    return QStringLiteral("data:image/%1;base64,").arg(f.extension())
        + QString::fromLatin1(f.bytes().toBase64());
}

} // namespace

void AttachmentListModel::setFiles(const QList<AppFile> &files)
{
    // The same files in the same order end here, without a reset that would make views rebuild
    // their items.
    if (files.size() == m_rows.size()
        && std::equal(files.begin(), files.end(), m_rows.begin(),
            [](const AppFile &f, const Row &r) { return f == r.file; }))
        return;
    QList<Row> rows;
    rows.reserve(files.size());
    for (const AppFile &f : files) {
        // A file already held keeps its encoded picture: adding one file to five encodes one, not
        // six. The search needs the old m_rows, so they are replaced only after the loop.
        const auto kept
            = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &r) { return r.file == f; });
        rows.append(kept != m_rows.end() ? *kept : Row { f, pictureOf(f) });
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int AttachmentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AttachmentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const AppFile &f = m_rows.at(index.row()).file;
    const AttachmentKind kind = messaging_texts::attachmentKind(f.extension());
    switch (role) {
    case NameRole:
        return f.name();
    case SizeTextRole:
        return messaging_texts::fileSize(f.size());
    case KindRole: {
        // Indexed by the number of the kind, so the order here must match that of AttachmentKind.
        static const char *const names[] = { "image", "video", "audio", "document" };
        return QString::fromLatin1(names[int(kind)]);
    }
    case ExtensionLabelRole:
        return f.extension().toUpper();
    case PictureRole:
        return m_rows.at(index.row()).picture;
    default:
        return {};
    }
}

QHash<int, QByteArray> AttachmentListModel::roleNames() const
{
    return { { NameRole, "name" }, { SizeTextRole, "sizeText" }, { KindRole, "kind" },
        { ExtensionLabelRole, "extensionLabel" }, { PictureRole, "picture" } };
}

} // namespace olvex
