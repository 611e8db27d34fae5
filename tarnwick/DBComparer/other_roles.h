#pragma once
// Roles, logins, users and grants of MS SQL, Sybase ASE and Oracle where they
// differ from Firebird's texts: system procedures, guarded blocks and named
// (system or database) privileges.
#include <string>
#include <vector>

#include "tarnwick/DBComparer/grant.h"
#include "tarnwick/DBComparer/obj_list.h"
#include "tarnwick/DBComparer/sql_exec.h"
#include "tarnwick/DBComparer/role.h"

namespace tarnwick::dbc {

// True on MS SQL and Sybase ASE, where logins and users are compared beside roles.
bool HasLogins(TDatabaseType kind);
// The statements that create a role, login or user there (a user: its login, then its access).
std::vector<std::string> OtherRoleCreateTexts(const TRolData& r);
// The statement that drops it there; empty where none is written.
std::string OtherRoleDropText(const TRolData& r);
// The GRANT of another kind; empty where Firebird's text holds.
std::string OtherGrantText(const TGntData& g);
// The GRANT as the target can write it: without what MS SQL cannot grant or
// revoke (TRUNCATE TABLE, UPDATE STATISTICS, DELETE STATISTICS); empty when
// nothing else is left. Elsewhere the grant's own text.
std::string GrantableText(const TGntData& g);
// What of the grant the target cannot grant (or revoke) for the "not
// supported" note; empty when it can write all of it.
std::string UngrantableNote(const TGntData& g, bool revoke);

// MS SQL and ASE: roles, then logins, then users missing in the target are created.
void CreateOtherRoles(TIBSQLExec& exec, const TObjList<TRolData>& master);
// MS SQL and ASE: target users the master lacks are dropped (logins and roles stay).
void DropOtherRoles(TIBSQLExec& exec, const TObjList<TRolData>& target);
// The kinds without logins of their own: target users, then logins, the master lacks are dropped
// (before the roles).
void DropUsersAndLogins(TIBSQLExec& exec, const TObjList<TRolData>& target);

}  // namespace tarnwick::dbc
