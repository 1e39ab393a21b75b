// The window's DANFSe: it carries the print settings the component set-up gives it
// (layout, logos, PDF folder, margins). This program does not print yet, so every print
// operation raises an error that says so.
#pragma once

#include "VexaNFSeXDANFSeClass.hpp"

namespace quorvane {

extern const char* const kMsgImpressaoIndisponivel;

class TDANFSeQuorvane : public vexa::TVexaNFSeXDANFSeClass {
public:
  // Each raises vexa::EVexaNFSeException with kMsgImpressaoIndisponivel and the
  // operation's name.
  void ImprimirDANFSe(vexa::TNFSe* NFSe = nullptr) override;
  void ImprimirDANFSePDF(vexa::TNFSe* NFSe = nullptr) override;
  void ImprimirDANFSePDF(vexa::TStream& AStream, vexa::TNFSe* NFSe = nullptr) override;
};

}  // namespace quorvane
