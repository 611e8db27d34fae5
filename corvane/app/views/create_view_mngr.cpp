/*
 * Turns a kind number into the matching view manager, built on the main window and with its stored
 * state loaded. The caller becomes its only owner.
 */
#include "corvane/app/views/view_mngr.h"
#include "corvane/app/views/view_mngr_discounts.h"
#include "corvane/app/views/view_mngr_items.h"
#include "corvane/app/views/view_mngr_order.h"
#include "corvane/app/views/view_mngr_preorder.h"
#include "corvane/app/views/view_mngr_publishers.h"
#include "corvane/app/views/view_mngr_suppliers.h"
#include "corvane/app/views/view_mngr_synonyms.h"

namespace corvane {

std::unique_ptr<THxViewMngr> CreateViewMngr(int kind, MainWindow& main) {
    std::unique_ptr<THxViewMngr> m;
    switch (kind) {
        case vkSuppliers: m = std::make_unique<THxViewMngrSuppliers>(main); break;
        case vkPublishers: m = std::make_unique<THxViewMngrPublishers>(main); break;
        case vkSynonyms: m = std::make_unique<THxViewMngrSynonyms>(main); break;
        case vkDiscounts: m = std::make_unique<THxViewMngrDiscounts>(main); break;
        case vkItems: m = std::make_unique<THxViewMngrItems>(main); break;
        case vkOrders: m = std::make_unique<THxViewMngrOrder>(main); break;
        case vkPreorder: m = std::make_unique<THxViewMngrPreorder>(main); break;
        // An unknown kind ends here with null, before any state is loaded, so the caller has to
        // test the result.
        default: return nullptr;
    }
    // Done here once for all kinds, so a new case needs only its construction.
    m->loadStoredState();
    return m;
}

}  // namespace corvane
