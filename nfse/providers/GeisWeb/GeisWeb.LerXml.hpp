// Reader of the GeisWeb family: the "Rps" the writer produces and the "Nfse" (or the
// "Rps" of a lot answer) the service returns. A text holding "Nfse" anywhere is read as
// an NFS-e, anything else as an RPS. The invoice is not cleared first: a group that is
// absent leaves its fields as they were, an element absent from a present group reads as
// the empty value of its kind.
//
// Both forms read the groups Servico, PrestadorServico, TomadorServico, OrgaoGerador and
// OutrosImpostos, in that order. The service's net value is computed when Servico is
// read (ValorServicos - ValorInss - ValorIssRetido), so it takes the INSS the invoice
// held before this reading; OutrosImpostos comes later. TipoLancamento "C" (any case)
// marks the NFS-e cancelled. The taker's "Cidade" gives its digits to xMunicipio (and to
// the municipality code); the provider's "Cidade" is its municipality's name.
//
// The NFS-e form also reads its identification (number, else "NumeroNfse";
// verification code; RPS number), the issue, posting and competence dates (dd/mm/yyyy)
// and the consultation link. The RPS form also gives back what only the RPS carries, so
// that an RPS written, read and written again is the same document: the regime of its
// provider identification, the place of the service and the provider's municipality and
// state of "OrgaoGerador". An empty "Regime" leaves the regime as it was.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_GeisWeb : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. vexa::Exception "Arquivo xml não carregado." for a
  // blank text and "Arquivo xml vazio." for a document without root.
  bool LerXml() override;

private:
  void LerNfse(const TVexaXmlNode* ARaiz);
  void LerRps(const TVexaXmlNode* ARaiz);
  void LerIdentificacaoRps(const TVexaXmlNode* ARaiz);
  void LerRegime(const TVexaXmlNode* ANo);
  void LerServico(const TVexaXmlNode* ANo);
  void LerPrestador(const TVexaXmlNode* ANo);
  void LerTomador(const TVexaXmlNode* ANo);
  void LerOrgaoGerador(const TVexaXmlNode* ANo);
  void LerOutrosImpostos(const TVexaXmlNode* ANo);
  void LerGrupos(const TVexaXmlNode* ARaiz);
};

}  // namespace vexa
