// The fintelISS family in three layouts and two SOAP dialects.
//
// 2.00 and 2.02: the service's own operations, "web:" + the operation holding
// "web:cabecalho" and "web:xml" with header and message escaped, "web" declared with the
// catalogue's NameSpace (the service's "/WebService"; required), the action that
// namespace + "/" + the operation, the answer in the operation + "Result"; schemas in a
// folder per municipality (its IBGE code). 2.02 writes a list of services with the
// values of each item, sends its lot without a version attribute and writes its
// messages in the catalogue's production XMLNameSpace (required) in both environments.
// 2.04: the ABRASF wrapper with "nfse:" + the operation.
// Every answer is taken out of its envelope, decoded and freed of its xsi:nil="true"
// attributes before it is read.
#pragma once

#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "fintelISS.GravarXml.hpp"
#include "fintelISS.LerXml.hpp"

namespace vexa {

class TVexaNFSeXWebservicefintelISS200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
  // The kit's clean-up, then every " xsi:nil=\"true\"" of a start tag removed.
  std::string TratarXmlRetornado(const std::string& aXML) override;
};

class TVexaNFSeXWebservicefintelISS202 : public TVexaNFSeXWebservicefintelISS200 {
public:
  using TVexaNFSeXWebservicefintelISS200::TVexaNFSeXWebservicefintelISS200;
};

class TVexaNFSeXWebservicefintelISS204 : public TVexaNFSeXWebservicefintelISS202 {
public:
  using TVexaNFSeXWebservicefintelISS202::TVexaNFSeXWebservicefintelISS202;
};

// The providers of the service's own dialect: schemas under the municipality's IBGE code.
template <class TW, class TR>
class TVexaNFSeProviderfintelISSWeb : public TVexaNFSeProviderFamilia<TW, TR, TVexaNFSeXWebservicefintelISS200> {
public:
  using TVexaNFSeProviderFamilia<TW, TR, TVexaNFSeXWebservicefintelISS200>::TVexaNFSeProviderFamilia;
  std::string GetSchemaPath() override { return TVexaNFSeXProvider::GetSchemaPath() + this->ConfigGeral().CodIBGE + "/"; }
};

class TVexaNFSeProviderfintelISS200 : public TVexaNFSeProviderfintelISSWeb<TNFSeW_fintelISS200, TNFSeR_fintelISS200> {
public:
  using TVexaNFSeProviderfintelISSWeb::TVexaNFSeProviderfintelISSWeb;
  const TFamiliaABRASF& Familia() const override;
};

class TVexaNFSeProviderfintelISS202 : public TVexaNFSeProviderfintelISSWeb<TNFSeW_fintelISS202, TNFSeR_fintelISS202> {
public:
  using TVexaNFSeProviderfintelISSWeb::TVexaNFSeProviderfintelISSWeb;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; several services per invoice, no version on the lot.
  void Configuracao() override;
};

class TVexaNFSeProviderfintelISS204
    : public TVexaNFSeProviderFamilia<TNFSeW_fintelISS204, TNFSeR_fintelISS204, TVexaNFSeXWebservicefintelISS204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; several services per invoice, the lot carries the Prestador.
  void Configuracao() override;
};

}  // namespace vexa
