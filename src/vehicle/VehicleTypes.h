#pragma once

// Makes every vehicle component and data asset type known to scene, template and
// asset loading by name, for whichever vehicle areas are built. Idempotent.
void RegisterVehicleTypes();
