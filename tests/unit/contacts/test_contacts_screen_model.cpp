#include "features/contacts/presentation/providers/contact_form_model.h"
#include "features/contacts/presentation/screens/contacts_screen_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace olvex;

class TestContactsScreenModel : public QObject {
    Q_OBJECT
private slots:
    // A search made in the search sheet is shown on All, whichever tab was open; the text
    // is kept as the sheet gives it, and the next sheet starts from it.
    void aSearchShowsOnAll_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("searchChanges");
        QTest::newRow("from Favorites") << int(ContactsScreenModel::Favorites) << "ann" << true;
        QTest::newRow("from Extensions, blanks kept")
            << int(ContactsScreenModel::Extensions) << " ann " << true;
        QTest::newRow("cleared on All") << int(ContactsScreenModel::All) << "" << false;
        QTest::newRow("from Recent") << int(ContactsScreenModel::Recent) << "rosa" << true;
    }
    void aSearchShowsOnAll()
    {
        QFETCH(int, tab);
        QFETCH(QString, text);
        QFETCH(bool, searchChanges);
        ContactsScreenModel model;
        model.setTab(tab);
        QCOMPARE(model.tab(), tab);
        QSignalSpy searches(&model, &ContactsScreenModel::searchChanged);
        model.search(text);
        QCOMPARE(model.searchQuery(), text);
        QCOMPARE(model.tab(), int(ContactsScreenModel::All));
        QCOMPARE(searches.size(), searchChanges ? 1 : 0);
    }

    // The short form opened from another screen: a name is split in two, and a conversation
    // named by its number gives no name at all.
    void aPrefilledFormPutsTheNumberInThePhoneField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("a name") << " Mary Ann Smith "
                                << "Mary"
                                << "Ann Smith";
        QTest::newRow("one word") << "Noor"
                                  << "Noor"
                                  << "";
        QTest::newRow("the number") << "+15550142205"
                                    << ""
                                    << "";
        QTest::newRow("a number as written") << "(555) 014-2205"
                                             << ""
                                             << "";
        QTest::newRow("none") << ""
                              << ""
                              << "";
    }
    void aPrefilledFormPutsTheNumberInThePhoneField()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, last);
        ContactFormModel form;
        form.prefill(name, QStringLiteral("+15550142205"));
        QCOMPARE(form.property("firstName").toString(), first);
        QCOMPARE(form.property("lastName").toString(), last);
        QCOMPARE(form.property("phone").toString(), QStringLiteral("+15550142205"));
    }

    void onlyTheFourTabsExist()
    {
        ContactsScreenModel model;
        model.setTab(ContactsScreenModel::Recent);
        model.setTab(4);
        model.setTab(-1);
        QCOMPARE(model.tab(), int(ContactsScreenModel::Recent));
    }

    // Without a screen to open over, no sheet opens and nothing fails.
    void noScreenNoSheet()
    {
        ContactsScreenModel model;
        model.showCreateForm();
        model.showSearch();
        model.showContact({});
        QCOMPARE(model.tab(), int(ContactsScreenModel::All));
    }
};

QTEST_MAIN(TestContactsScreenModel)
#include "test_contacts_screen_model.moc"
