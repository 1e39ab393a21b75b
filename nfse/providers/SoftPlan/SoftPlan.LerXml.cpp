/*
 * Reads an invoice back from XML, either the service's issued document or an RPS in the forms the
 * SoftPlan writer produces. LerXml decides which by searching the text, then passes the root to
 * one of two field-by-field readers that fill the shared NFSe object. Both use LerItensServico for
 * the service items. Only the issued document gets provider data, verification code and derived
 * totals, while the RPS branch restores what the writer needs to produce the document again.
 */
#include "SoftPlan.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

void TNFSeR_SoftPlan::Configuracao() {
  TNFSeRClass::Configuracao();
  // Added after the base has set up its list, so the substitution root is accepted along with the
  // names already there.
  ElementosNota.push_back("xmlProcessamentoNfpseSubstituta");
}

bool TNFSeR_SoftPlan::LerXml() {
  PrepararLeitura("TNFSeR_SoftPlan");
  // The search is for the exact, case-sensitive text. The writer's root "xmlProcessamentoNfpse"
  // does not contain "xmlNfpse", because "Processamento" stands between the two parts, so its
  // documents are read as RPS.
  tpXML = Arquivo.find("xmlNfpse") != std::string::npos ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  // The nodes passed to the readers belong to doc, so the readers copy values out and keep no node
  // pointers.
  TDocumentoLido doc(*this);
  if (tpXML == txmlNFSe)
    LerXmlNfse(doc.Raiz());
  else
    LerXmlRps(doc.Raiz());
  return true;
}

// Fills the invoice from the flat children of the root. The reads are independent of one another,
// but the totals derived near the end need valorISSQN and valorTotalServicos to have been read.
void TNFSeR_SoftPlan::LerXmlNfse(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  auto& v = f.Servico.Valores;
  auto& p = f.Prestador;
  auto& t = f.Tomador;
  f.Numero = LerStr(ANode, "numeroSerie");
  f.CodigoVerificacao = LerStr(ANode, "codigoVerificacao");
  f.DataEmissao = LerData(ANode, "dataEmissao", tcDat);
  f.NfseCancelamento.DataHora = LerData(ANode, "dataCancelamento", tcDat);
  f.MotivoCancelamento = LerStr(ANode, "motivoCancelamento");
  f.Servico.CFPS = LerStr(ANode, "cfps");
  f.Situacao = LerInt(ANode, "statusNFPSe");
  v.BaseCalculo = LerDec(ANode, "baseCalculo");
  v.ValorIss = LerDec(ANode, "valorISSQN");
  v.ValorServicos = LerDec(ANode, "valorTotalServicos");
  p.IdentificacaoPrestador.CpfCnpj = LerStr(ANode, "cnpjPrestador");
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ANode, "inscricaoMunicipalPrestador");
  p.RazaoSocial = LerStr(ANode, "razaoSocialPrestador");
  p.Endereco.Endereco = LerStr(ANode, "logradouroPrestador");
  p.Endereco.Bairro = LerStr(ANode, "bairroPrestador");
  p.Endereco.xMunicipio = LerStr(ANode, "nomeMunicipioPrestador");
  p.Endereco.CEP = LerStr(ANode, "codigoPostalPrestador");
  p.Endereco.UF = LerStr(ANode, "ufPrestador");
  p.Contato.Email = LerStr(ANode, "emailPrestador");
  p.Contato.Telefone = LerStr(ANode, "telefonePrestador");
  f.IdentificacaoRps.Numero = LerStr(ANode, "identificacao");
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "identificacaoTomador");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(ANode, "inscricaoMunicipalTomador");
  t.RazaoSocial = LerStr(ANode, "razaoSocialTomador");
  t.Endereco.Endereco = LerStr(ANode, "logradouroTomador");
  t.Endereco.Numero = LerStr(ANode, "numeroEnderecoTomador");
  t.Endereco.Complemento = LerStr(ANode, "complementoEnderecoTomador");
  t.Endereco.Bairro = LerStr(ANode, "bairroTomador");
  t.Endereco.CodigoMunicipio = LerStr(ANode, "codigoMunicipioTomador");
  t.Endereco.xMunicipio = LerStr(ANode, "nomeMunicipioTomador");
  t.Endereco.CEP = LerStr(ANode, "codigoPostalTomador");
  t.Endereco.UF = LerStr(ANode, "ufTomador");
  t.Endereco.CodigoPais = LerInt(ANode, "paisTomador");
  t.Contato.Email = LerStr(ANode, "emailTomador");
  t.Contato.Telefone = LerStr(ANode, "telefoneTomador");
  // Only the exact text "true" marks a test invoice. Any other content, or no such element, counts
  // as production.
  f.Producao = LerStr(ANode, "homologacao") == "true" ? snNao : snSim;
  LerItensServico(ANode);
  f.OutrasInformacoes = RestaurarQuebras(LerStr(ANode, "dadosAdicionais"));

  // The whole ISS is taken as withheld, and the net value follows from it. Services of 1000.00
  // with ISS of 20.00 give 20.00 withheld, 980.00 net and an invoice total of 1000.00.
  // ValorIssRetido must be set before the net value that uses it.
  v.ValorIssRetido = v.ValorIss;
  v.ValorLiquidoNfse = v.ValorServicos - v.ValorIssRetido;
  v.ValorTotalNotaFiscal = v.ValorServicos;
  LerCampoLink();
}

// Serves the emission and the substitution form alike. Filling NfseSubstituida from nuNotaFiscal
// makes the writer choose the substitution form again. The numeroAEDF element is not read, since
// the writer takes it from the issuer's settings, and no net or withheld amounts are derived here.
void TNFSeR_SoftPlan::LerXmlRps(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  auto& v = f.Servico.Valores;
  auto& t = f.Tomador;
  t.Endereco.Bairro = LerStr(ANode, "bairroTomador");
  v.BaseCalculo = LerDec(ANode, "baseCalculo");
  // The RPS is read back into the fields the writer takes its values from.
  f.Servico.CFPS = LerStr(ANode, "cfps");
  t.Endereco.CodigoMunicipio = LerStr(ANode, "codigoMunicipioTomador");
  t.Endereco.CEP = LerStr(ANode, "codigoPostalTomador");
  t.Endereco.Complemento = LerStr(ANode, "complementoEnderecoTomador");
  f.OutrasInformacoes = RestaurarQuebras(LerStr(ANode, "dadosAdicionais"));
  f.DataEmissao = LerData(ANode, "dataEmissao", tcDat);
  t.Contato.Email = LerStr(ANode, "emailTomador");
  f.IdentificacaoRps.Numero = LerStr(ANode, "identificacao");
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "identificacaoTomador");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(ANode, "inscricaoMunicipalTomador");
  LerItensServico(ANode);
  t.Endereco.Endereco = LerStr(ANode, "logradouroTomador");
  t.Endereco.xMunicipio = LerStr(ANode, "nomeMunicipioTomador");
  t.Endereco.Numero = LerStr(ANode, "numeroEnderecoTomador");
  t.Endereco.CodigoPais = LerInt(ANode, "paisTomador");
  t.RazaoSocial = LerStr(ANode, "razaoSocialTomador");
  t.Contato.Telefone = LerStr(ANode, "telefoneTomador");
  t.Endereco.UF = LerStr(ANode, "ufTomador");
  v.ValorIss = LerDec(ANode, "valorISSQN");
  v.ValorServicos = LerDec(ANode, "valorTotalServicos");
  // The substitution document names the replaced invoice.
  f.NfseSubstituida = LerStr(ANode, "nuNotaFiscal");
}

void TNFSeR_SoftPlan::LerItensServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* lista = Filho(ANode, "itensServico");
  // Without the list element the invoice keeps the items it already has. An "itensServico" that is
  // present but empty clears them.
  if (!lista) return;
  auto& itens = NFSe->Servico.ItemServico;
  itens.Clear();
  const std::string& quebra = QuebraDeLinha();
  for (const TVexaXmlNode* no : Filhos(lista, "itemServico")) {
    auto& it = *itens.New();
    // The rate is stored as the document gives it, so a written 0.0250 comes back as the fraction
    // 0.025 and not as 2.5. Rate, base, total and unit value are read with four decimals to match
    // the writer.
    it.Aliquota = LerDec(no, "aliquota", tcDe4);
    it.BaseCalculo = LerDec(no, "baseCalculo", tcDe4);
    it.CodigoCnae = LerStr(no, "codigoCNAE");
    it.CodServ = LerStr(no, "cst");
    it.idCnae = LerStr(no, "idCNAE");
    it.Quantidade = LerDec(no, "quantidade");
    it.ValorTotal = LerDec(no, "valorTotal", tcDe4);
    it.ValorUnitario = LerDec(no, "valorUnitario", tcDe4);
    const std::string atividade = LerStr(no, "descricaoCNAE");
    // With code "62015", activity "Suporte" and text "Mensal" the result is "(62015 - Suporte)", a
    // line break and "Mensal". The writer emits neither codigoCNAE nor descricaoCNAE, so reading
    // back its own RPS adds no prefix.
    std::string descricao = LerStr(no, "descricaoServico");
    // An item that names its activity (the service's answers) carries it in front.
    if (!it.CodigoCnae.empty() || !atividade.empty())
      descricao = "(" + it.CodigoCnae + " - " + atividade + ")" + quebra + descricao;
    // Restoring comes last so that the break placed after the prefix and those inside the
    // service's text are converted in one pass.
    it.Descricao = RestaurarQuebras(descricao);
  }
}

}  // namespace vexa
