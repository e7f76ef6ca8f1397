// cg_switch: switch statements as the code writer meets them: the switch
// node ("[\") generates its code when its template is expanded.
#ifndef CG_SWITCH_H
#define CG_SWITCH_H

struct CgNode;

// Chooses a strategy for the switch node and writes its code.
void switchGenerate(CgNode *node);

#endif
