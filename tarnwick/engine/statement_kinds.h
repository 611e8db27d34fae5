/*
 * Gives names to the numeric codes that tell statement kinds apart, so that handlers can be
 * registered and compared by name. The same number travels in a statement's kind field and indexes
 * the handler table, which is why the type is std::uint8_t.
 */
#pragma once
// Kind codes of script statements (0..109). They are part of the interface:
// events receive statements carrying them and the block language tests them.
#include <cstdint>

namespace tarnwick::kind {

// Each value is written out, so a new name cannot shift the others. Changing a number means
// changing statements.cpp too, where the texts are chosen by bare numbers. Gaps are not free for
// other uses: 93 to 102 have no name here, yet GetStatementActionText treats all of 92 to 103 as
// descriptions. Plain, 109, is also the kind a TScriptStatement starts with, so a statement nobody
// classified counts as plain.
inline constexpr std::uint8_t Connect = 0, CreateDatabase = 1, AlterDatabase = 2,
    DropDatabase = 3, Shutdown = 4, Online = 5, CreateDomain = 6, AlterDomain = 7,
    DropDomain = 8, CreateTable = 9, AlterTable = 10, DropTable = 11, RecreateTable = 12,
    CreateView = 13, AlterView = 14, DropView = 15, RecreateView = 16, CreateProcedure = 17,
    AlterProcedure = 18, DropProcedure = 19, RecreateProcedure = 20, CreateTrigger = 21,
    AlterTrigger = 22, DropTrigger = 23, RecreateTrigger = 24, CreateException = 25,
    AlterException = 26, DropException = 27, CreateGenerator = 28, SetGenerator = 29,
    DropGenerator = 30, AlterSequence = 31, CreateIndex = 32, AlterIndex = 33, DropIndex = 34,
    CreateRole = 35, DropRole = 36, CreateUser = 37, AlterUser = 38, DropUser = 39,
    DescribeDomain = 40, DescribeTable = 41, DescribeView = 42, DescribeProcedure = 43,
    DescribeTrigger = 44, DescribeFunction = 45, DescribeException = 46,
    DescribeGenerator = 47, DescribeRole = 48, DescribeField = 49, DescribeParameter = 50,
    DeclareExternalFunction = 51, DropExternalFunction = 52, Commit = 53, Rollback = 54,
    CreateShadow = 55, SetDocumentation = 56, Insert = 57, Update = 58, Delete = 59,
    SetTerm = 60, SetAutoDDL = 61, SetNames = 62, SetSqlDialect = 63, SetStopOnError = 67,
    SetStatistics = 68, SetBlobFile = 69, SetParamFile = 70, SetClientLib = 71,
    SetGarbageCollect = 72, SetTRParams = 73, SetOther = 74, Grant = 75, Revoke = 76,
    ExecuteProcedure = 77, ExecuteBlock = 78, ExecuteUVABlock = 79, Select = 80, Input = 81,
    Exit = 82, Quit = 83, Reconnect = 84, InsertEx = 85, Reinsert = 86, Shell = 87,
    Output = 88, Directive = 89, Display = 90, Comment = 91, CommentOnDatabase = 92,
    CommentOnParameter = 103, BatchStart = 104, BatchExecute = 105, Merge = 106, With = 107,
    UpdateOrInsert = 108, Plain = 109;

}  // namespace tarnwick::kind
