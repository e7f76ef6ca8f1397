start:
  IFDEF DEBUG ; keep
  ifndef DEBUG
  IFDEFX DEBUG
  movlw 0FFh ; comment "x
#undefine DEBUG
  ifdef DEBUG
  ENDIF
