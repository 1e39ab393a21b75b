// The Etherium family, two layouts that share nothing but the ABRASF version 2 base.
//
// 2.03: a generated-service wrapper (unprefixed operation elements in the default
// namespace http://tempuri.org/, the action that namespace + the operation, answers in
// "...Result" elements), answer dates read as month/day/year, the queries of services
// provided and taken not offered.
// 2.04: the message alone in an "xml" element of "ws:" + the operation, "ws" declared
// with the catalogue's NameSpace of the environment (required), the action that
// namespace + "#" + the operation; no header is sent; the lot carries the Prestador.
#pragma once

#include "Etherium.GravarXml.hpp"
#include "Etherium.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceEtherium203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderEtherium203
    : public TVexaNFSeProviderFamilia<TNFSeW_Etherium203, TNFSeR_Etherium203, TVexaNFSeXWebserviceEtherium203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; answer dates as month/day/year and the header in the
  // service's namespace.
  void Configuracao() override;
};

class TVexaNFSeXWebserviceEtherium204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderEtherium204
    : public TVexaNFSeProviderFamilia<TNFSeW_Etherium204, TNFSeR_Etherium204, TVexaNFSeXWebserviceEtherium204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the lot carries the Prestador.
  void Configuracao() override;
};

}  // namespace vexa
