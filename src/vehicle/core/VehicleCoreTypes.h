#pragma once

// Makes every component and data asset type of the vehicle core known by name,
// so scene files, templates and the resources folder can name them. Safe to
// call more than once.
void RegisterVehicleCoreTypes();
