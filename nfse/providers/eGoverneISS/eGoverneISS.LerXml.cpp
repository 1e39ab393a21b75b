/*
 * Loads an XML document into NFSe. LerXml chooses by the root's name: "NotaFiscal" is an RPS and
 * is read field by field, anything else is taken for an issued invoice, for which only
 * LerCampoLink runs. LerXmlRps first gives provider and taker the address of the place of service,
 * then lets LerTomador and LerEnderecoTomador replace the taker's data, and settles the foreign
 * mark and the country last. That order matters, since each later step relies on or overwrites
 * what an earlier one stored.
 */
#include "eGoverneISS.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

void TNFSeR_eGoverneISS::Configuracao() {
  TNFSeRClass::Configuracao();
  ElementosNota.push_back("NotaFiscal");
}

bool TNFSeR_eGoverneISS::LerXml() {
  PrepararLeitura("TNFSeR_eGoverneISS");
  TDocumentoLido doc(*this);
  // The local name is compared, so the prefix does not matter: "eis:NotaFiscal" and "NotaFiscal"
  // are both an RPS.
  tpXML = doc.Raiz()->LocalName() == "NotaFiscal" ? txmlRPS : txmlNFSe;
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe)
    LerXmlNfse();
  else
    LerXmlRps(doc.Raiz());
  return true;
}

void TNFSeR_eGoverneISS::LerXmlNfse() { LerCampoLink(); }

void TNFSeR_eGoverneISS::LerXmlRps(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  // The flag is inverted, and anything but "true", a missing element included, counts as
  // production.
  f.Producao = LerStr(ANode, "Homologacao") == "true" ? snNao : snSim;
  f.OutrasInformacoes = RestaurarQuebras(LerStr(ANode, "InformacoesAdicionais"));
  f.Servico.ItemListaServico = LerStr(ANode, "Atividade");
  // The document has one activity field, which fills both codes.
  f.Servico.CodigoTributacaoMunicipio = f.Servico.ItemListaServico;

  auto& v = f.Servico.Valores;
  v.Aliquota = LerDec(ANode, "Aliquota", tcDe4);
  v.ValorServicos = LerDec(ANode, "Valor");
  v.ValorCsll = LerDec(ANode, "ValorCSLL");
  v.ValorCofins = LerDec(ANode, "ValorCOFINS");
  v.ValorDeducoes = LerDec(ANode, "ValorDeducao");
  v.ValorInss = LerDec(ANode, "ValorINSS");
  v.ValorIr = LerDec(ANode, "ValorIR");
  v.OutrasRetencoes = LerDec(ANode, "ValorOutrosImpostos");
  v.ValorPis = LerDec(ANode, "ValorPisPasep");
  v.ValorRepasse = LerDec(ANode, "ValorRepasse");
  // The total is derived, as the layout has no field for it: PIS 6.50, COFINS 30.00, INSS 0, IR
  // 15.00 and CSLL 10.00 give 61.50. OutrasRetencoes stays out of the sum.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  v.IssRetido = LerStr(ANode, "SubstituicaoTributaria") == "true" ? stRetencao : stNormal;
  f.OptanteSimplesNacional = LerStr(ANode, "SimplesNacional") == "true" ? snSim : snNao;

  f.IdentificacaoRps.Numero = LerStr(ANode, "NumeroRecibo");
  f.DataEmissaoRps = LerData(ANode, "DataRecibo", tcDat);
  f.EqptoRecibo = LerStr(ANode, "EqptoRecibo");
  f.NfseSubstituida = LerStr(ANode, "NotaSubstituida");
  f.ConstrucaoCivil.CodigoObra = LerStr(ANode, "CodObra");
  f.ConstrucaoCivil.Art = LerStr(ANode, "NumeroCDC");
  f.ConstrucaoCivil.nCei = LerStr(ANode, "NumeroCei");

  // The place of service is the taker's address.
  for (auto* e : {&f.Prestador.Endereco, &f.Tomador.Endereco}) {
    e->Endereco = LerStr(ANode, "EnderecoPrestacaoServico");
    e->CEP = LerStr(ANode, "CEPPrestacaoServico");
    e->xMunicipio = LerStr(ANode, "CidadePrestacaoServico");
    e->UF = LerStr(ANode, "EstadoPrestacaoServico");
  }

  // This has to follow the loop above: without a "Tomador" or its "Endereco" the taker keeps the
  // place of service as address, otherwise the more detailed address replaces it.
  LerTomador(Filho(ANode, "Tomador"));
  const bool estrangeiro = LerStr(ANode, "TomadorEstrangeiro") == "true";
  f.Tomador.TomadorExterior = estrangeiro ? snSim : snNao;
  // The country is assumed only when the document says nothing about it; a "Pais" element that is
  // present but empty leaves xPais as read.
  if (!estrangeiro && !Filho(Filho(Filho(ANode, "Tomador"), "Endereco"), "Pais")) f.Tomador.Endereco.xPais = "BRASIL";
}

void TNFSeR_eGoverneISS::LerTomador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& t = NFSe->Tomador;
  t.RazaoSocial = LerStr(ANode, "Nome");
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "CNPJ");
  // The writer emits one of the two elements, so "CPF" is tried only when "CNPJ" gave nothing.
  if (t.IdentificacaoTomador.CpfCnpj.empty()) t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "CPF");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(ANode, "InscricaoMunicipal");
  t.Contato.Email = LerStr(ANode, "Email");
  // Joining the parts undoes DividirTelefone of the writer: "011" and "34567890" give
  // "01134567890", which splits the same way again.
  t.Contato.Telefone = LerStr(ANode, "DDD") + LerStr(ANode, "Telefone");
  LerEnderecoTomador(Filho(ANode, "Endereco"));
}

void TNFSeR_eGoverneISS::LerEnderecoTomador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& e = NFSe->Tomador.Endereco;
  e.Bairro = LerStr(ANode, "Bairro");
  const std::string cep = LerStr(ANode, "CEP");
  // The value already present comes from the place of service and may have its punctuation. If
  // "80010-000" is there and "80010000" is read, the digits agree and the punctuated form stays; a
  // different code, or an empty one, replaces it.
  if (OnlyNumber(e.CEP) != cep) e.CEP = cep;
  // From here on the fields are replaced without comparison, so an empty value read also clears
  // what the place of service had supplied.
  e.xMunicipio = LerStr(ANode, "Cidade");
  e.Complemento = LerStr(ANode, "Complemento");
  e.UF = LerStr(ANode, "Estado");
  e.Endereco = LerStr(ANode, "Logradouro");
  e.Numero = LerStr(ANode, "Numero");
  e.xPais = LerStr(ANode, "Pais");
  e.TipoLogradouro = LerStr(ANode, "TipoLogradouro");
}

}  // namespace vexa
