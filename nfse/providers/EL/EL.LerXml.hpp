// Reader of the EL family's own layout. It reads the RPS that TNFSeW_EL writes (root
// Rps) and the NFS-e documents of the family: the one the EL provider assembles from a
// stored RPS and the service's note data (notasFiscais / Nfse with IdentificacaoNfse),
// an Nfse element alone, or an answer whose root holds notasFiscais or
// nfeRpsNotaFiscal with the note's numero and rpsNumero.
//
// The invoice is not cleared: the provider reads an assembled NFS-e into the note that
// still holds its RPS. Groups absent from the document leave their fields alone; the
// elements of a group that is present (and those directly under the root or the Nfse)
// are assigned, an absent one as the empty value. Service items are replaced: a
// document with Servicos gives exactly one item per service element.
#pragma once

#include <string>

#include "ABRASFv2.LerXml.hpp"
#include "VexaNFSeXLerXml.hpp"

namespace vexa {

struct TIdentificacao;
struct TEndereco;
struct TContato;

class TNFSeR_EL : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Parses Arquivo and reads it into NFSe. The root decides the kind: Rps is an RPS;
  // notasFiscais, Nfse, or a root holding one of notasFiscais, nfeRpsNotaFiscal or
  // Nfse is an NFS-e; anything else is read as an RPS. Raises vexa::Exception
  // "Arquivo xml não carregado." for an empty text and "Arquivo xml vazio." for a
  // document without root; a malformed text raises from the XML layer. True.
  bool LerXml() override;

private:
  bool LerXmlRps(const TVexaXmlNode* ANode);
  bool LerXmlNfse(const TVexaXmlNode* ANode);

  // Each group reader takes the parent and reads nothing when its group is absent.
  void LerIdentificacaoRps(const TVexaXmlNode* ANode);
  void LerIdentificacaoNfse(const TVexaXmlNode* ANode);
  void LerRpsSubstituido(const TVexaXmlNode* ANode);
  void LerDadosPrestador(const TVexaXmlNode* ANode);
  void LerDadosTomador(const TVexaXmlNode* ANode);
  void LerIntermediarioServico(const TVexaXmlNode* ANode);
  void LerServicos(const TVexaXmlNode* ANode);
  void LerValores(const TVexaXmlNode* ANode);
  // The groups the provider and the taker share, read from the group element itself
  // (nullptr: nothing is read).
  void LerIdentificacao(const TVexaXmlNode* ANode, TIdentificacao& Id);
  void LerEndereco(const TVexaXmlNode* ANode, TEndereco& Endereco);
  void LerContato(const TVexaXmlNode* ANode, TContato& Contato);

  // Id, DataEmissao, Observacao, Status and IssRetido, which the RPS and the Nfse share.
  void LerCamposRaiz(const TVexaXmlNode* ANode);
};

// ABRASF 2.04: the ABRASF version 2 reader unchanged.
class TNFSeR_EL204 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
