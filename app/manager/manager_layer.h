#pragma once

class QWidget;

// Lays out a manager layer as its one child, edge to edge: the layers of the
// manager stack draw nothing of their own around it.
void showChildOnly(QWidget *layer, QWidget *child);
