/*
 * Declares the list of synonyms, whose key is a publisher number together with a text. The two
 * private fields carry the old key from the start of an edit to its validation and its update, so
 * one view object handles one edit at a time.
 */
#pragma once
// The publisher synonyms view (kind 2).
#include "corvane/app/views/view_mngr.h"

namespace corvane {

class THxEditEntSynonym;

class THxViewMngrSynonyms : public THxViewMngr {
    Q_OBJECT
public:
    explicit THxViewMngrSynonyms(MainWindow& main);
    std::string GetCaption() const override { return "Синонимы"; }
    int GetViewKind() const override { return vkSynonyms; }
    std::string GetTableName() const override { return "PUB_SYN"; }
    std::string GetSelectSQL() const override;
    std::string GetDeleteAllSQL() const override { return "delete from PUB_SYN"; }
    void EditRecord() override;
    void AfterInsert() override;
    bool Validate(THxEditEntSynonym& editor);

protected:
    // Tells whether a key has both parts filled in; the base class declares the hook.
    bool keyUsable(const std::vector<std::string>& key) const override;

private:
    void connectChooser(THxEditEntSynonym& editor);
    // The key of the row being edited; empty while inserting.
    int oldPublisherId_ = 0;
    std::string oldSynonym_;
};

}  // namespace corvane
