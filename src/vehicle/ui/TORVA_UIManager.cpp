/*
 * Ties the two events to enabling and disabling, so a canvas merely switched off is announced as
 * destroyed.
 */
#include "vehicle/ui/TORVA_UIManager.h"

#include "vehicle/core/TORVA_Events.h"

void TORVA_UIManager::OnEnable() { TORVA_Events::Event_OnTORVAUISpawned(this); }

void TORVA_UIManager::OnDisable() { TORVA_Events::Event_OnTORVAUIDestroyed(this); }
