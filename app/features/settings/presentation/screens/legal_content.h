#pragma once

#include "core/network/api_response.h"

#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace olvex {

class HttpTransport;

struct LegalSection {
    QString title;
    QString content;
    bool operator==(const LegalSection &) const = default;
};

// What a legal-text answer gives the page: its sections and "updated_at", or the error text.
struct LegalOutcome {
    QList<LegalSection> sections;
    std::optional<QString> updatedAt;
    std::optional<QString> error;
};

// The two legal texts of the service: the page's title, where the service gives the text and
// where the web site has its copy.
struct LegalDocument {
    QString title;
    QString apiPath;
    QString webPath;
    bool operator==(const LegalDocument &) const = default;
};
enum class LegalKind { terms, privacy };
LegalDocument legalDocument(LegalKind kind);

// The outcome of one fetch: an answer (any status) or none at all (no connection, time-out).
LegalOutcome readLegalAnswer(const std::optional<ApiResponse> &answer);

// One legal page: fetches its text when created, without authorisation, and keeps the
// sections as a list for the view.
class LegalPageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString title READ title NOTIFY kindChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString updatedAt READ updatedAt NOTIFY stateChanged)
public:
    // Roles of the sections: title, content.
    enum Role { TitleRole = Qt::UserRole + 1, ContentRole };
    enum class Kind { Terms = int(LegalKind::terms), Privacy = int(LegalKind::privacy) };
    Q_ENUM(Kind)
    // The public web site holding the same texts.
    static inline const QString siteBase = QStringLiteral("https://www.olvex.com");

    explicit LegalPageModel(QObject *parent = nullptr);
    ~LegalPageModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QString title() const { return legalDocument(LegalKind(m_kind)).title; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error.value_or(QString()); }
    QString updatedAt() const { return m_updatedAt.value_or(QString()); }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void openInBrowser() const;

signals:
    void kindChanged();
    void stateChanged();

private:
    QCoro::Task<void> fetch();

    Kind m_kind = Kind::Terms;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_updatedAt;
    QList<LegalSection> m_sections;
    // Shared with the running fetch, which may outlive the page until its answer arrives.
    std::shared_ptr<HttpTransport> m_transport;
    quint64 m_generation = 0;
};

} // namespace olvex
