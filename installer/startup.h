#pragma once

// Every part of the program initialises here, in its fixed order, before
// the setup driver shows anything.
void InitializeUnits();
