/*
 * Declares the publisher list with its fixed texts and SQL, while the editing steps live in the
 * source file. ID is the key by which a row is found again after a change, and it is also what
 * PUB_SYN rows refer to as PUBLISHER_ID.
 */
#pragma once
// The publishers view (kind 1): the user's list of publishers.
#include "corvane/app/views/view_mngr.h"

namespace corvane {

class THxEditEntPublisher;

class THxViewMngrPublishers : public THxViewMngr {
    Q_OBJECT
public:
    explicit THxViewMngrPublishers(MainWindow& main);
    std::string GetCaption() const override { return "Издательства"; }
    int GetViewKind() const override { return vkPublishers; }
    std::string GetTableName() const override { return "PUBLISHERS"; }
    std::string GetSelectSQL() const override { return "SELECT PUBLISHERS.ID, PUBLISHERS.NAME  FROM PUBLISHERS"; }
    std::string GetDeleteAllSQL() const override { return "delete from PUBLISHERS"; }
    void EditRecord() override;
    void AfterInsert() override;
    bool Validate(THxEditEntPublisher& editor);
};

}  // namespace corvane
