#pragma once

// Sets the page table's factories of every page the program has, before the
// home page first builds one.
void installPageFactories();
