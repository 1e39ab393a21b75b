// The ISSRecife family (the Recife municipal service): ABRASF version 1 over a SOAP 1.1
// service of the same shape as ISSRio's: every message escaped in "inputXML" inside a
// request element whose default namespace is the service namespace of the
// municipality's catalogue entry (ProNameSpace, a URI ending in "/"; also the stem of
// every SOAP action), the ABRASF answer escaped in "outputXML". Served for every layout
// version; the municipality has a production address only.
//
// Seven operations: the asynchronous lot (the automatic mode), the unitary GerarNfse
// (its answer holds the NFS-e in "ListaNfse"), the lot situation, the lot query, the
// query by RPS, the NFS-e query and the cancellation; nothing is signed. Line breaks
// are written as the references "&#xD;&#xA;"; the writer writes the rate as a
// fraction, the item code as digits, and ValorPis, ValorCofins, ValorInss, ValorIr,
// ValorCsll, ValorIss and ValorTotalRecebido always.
//
// The GerarNfse request is built, validated and saved in the ABRASF version 1
// namespace; the text sent declares instead "ns2" for the ABRASF namespace and, as the
// default namespace, the municipal schema namespace (the service namespace's host +
// "/WSNacional/XSD/1/nfse_recife_v01.xsd"). The envelope file saved is the body as sent.
#pragma once

#include <string>

#include "ISSRecife.GravarXml.hpp"
#include "ISSRecife.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSRecife : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // GerarNfse: the ABRASF default-namespace declarations of the message become
  // "xmlns:ns2=<ABRASF> xmlns=<municipal schema namespace>" before it is escaped.
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
  // The municipal schema namespace of the environment in use; empty without the service
  // namespace.
  std::string NameSpaceSchema() const;
};

class TVexaNFSeProviderISSRecife
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_ISSRecife, TNFSeR_ISSRecife, TVexaNFSeXWebserviceISSRecife> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
};

}  // namespace vexa
