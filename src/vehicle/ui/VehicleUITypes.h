#pragma once

// Makes the component types of the vehicle UI known by name, so scene files
// can name them. Safe to call more than once.
void RegisterVehicleUITypes();
