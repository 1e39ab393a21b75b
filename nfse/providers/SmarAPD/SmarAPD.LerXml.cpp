#include "SmarAPD.LerXml.hpp"

#include <vector>

#include "VexaBase.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// The reference month as the writer gives it ("MMYYYY", day 1 of the month); a full
// "DD/MM/YYYY" date is taken as it is. Anything else reads as no date.
TDateTime MesDeReferencia(const std::string& ATexto) {
  const std::string s = Trim(ATexto);
  TDateTime r = 0;
  if (s.size() == 6 && OnlyNumber(s) == s) {
    if (!TryEncodeDate(static_cast<int>(StrToIntDef(s.substr(2), 0)), static_cast<int>(StrToIntDef(s.substr(0, 2), 0)),
                       1, r))
      return 0;
    return r;
  }
  return StringToDateTimeDef(s, 0, "DD/MM/YYYY");
}

}  // namespace

void TNFSeR_SmarAPD::Configuracao() {
  TNFSeRClass::Configuracao();
  ElementosNota.push_back("nfd");
}

bool TNFSeR_SmarAPD::LerXml() {
  PrepararLeitura("TNFSeR_SmarAPD");

  Document().Clear();
  Document().LoadFromXml(Arquivo);
  tpXML = Arquivo.find("nfdok") != std::string::npos ? txmlNFSe : txmlRPS;
  TVexaXmlNode* raiz = Document().Root();
  if (!raiz) throw Exception("Arquivo xml vazio.");
  NFSe->tpXML = tpXML;
  const bool lido = tpXML == txmlNFSe ? LerXmlNfse(raiz) : LerXmlRps(raiz);
  Document().Clear();
  return lido;
}

// ---------------------------------------------------------------------------------------
// RPS

bool TNFSeR_SmarAPD::LerXmlRps(TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  bool ok = false;
  f.IdentificacaoRps.Serie = LerStr(ANode, "codseriedocumento");
  f.IdentificacaoRps.Numero = LerStr(ANode, "numerort");
  f.DataEmissaoRps = LerData(ANode, "dataemissaort", tcDatVcto);
  f.Competencia = MesDeReferencia(LerStr(ANode, "fatorgerador"));
  // The NFS-e number when the document carries one, so that writing it again gives
  // the same document.
  const std::string numero = LerStr(ANode, "numeronfd");
  if (StrToInt64Def(numero, 0) > 0) f.Numero = numero;
  f.NaturezaOperacao = StrToNaturezaOperacao(ok, LerStr(ANode, "codnaturezaoperacao"));
  f.Prestador.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ANode, "inscricaomunicipalemissor");
  f.DataEmissao = LerData(ANode, "dataemissao", tcDatVcto);

  auto& t = f.Tomador;
  t.RazaoSocial = LerStr(ANode, "razaotomador");
  t.NomeFantasia = LerStr(ANode, "nomefantasiatomador");
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "cpfcnpjtomador");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(ANode, "inscricaoestadualtomador");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(ANode, "inscricaomunicipaltomador");
  t.Endereco.CodigoMunicipio = LerStr(ANode, "tppessoa") == "O" ? "9999999" : "0";
  t.Endereco.Endereco = LerStr(ANode, "enderecotomador");
  t.Endereco.Numero = LerStr(ANode, "numeroendereco");
  t.Endereco.xMunicipio = LerStr(ANode, "cidadetomador");
  t.Endereco.UF = LerStr(ANode, "estadotomador");
  t.Endereco.xPais = LerStr(ANode, "paistomador");
  t.Endereco.CEP = LerStr(ANode, "ceptomador");
  t.Endereco.Bairro = LerStr(ANode, "bairrotomador");
  t.Contato.Telefone = LerStr(ANode, "fonetomador");
  t.Contato.Email = LerStr(ANode, "emailtomador");
  f.OutrasInformacoes = RestaurarQuebras(LerStr(ANode, "observacao"));

  LerFaturas(Filho(ANode, "tbfatura"));
  LerServicos(Filho(ANode, "tbservico"));

  f.Transportadora.xNomeTrans = LerStr(ANode, "razaotransportadora");
  f.Transportadora.xCpfCnpjTrans = LerStr(ANode, "cpfcnpjtransportadora");
  f.Transportadora.xEndTrans = LerStr(ANode, "enderecotransportadora");

  auto& v = f.Servico.Valores;
  v.ValorPis = LerDec(ANode, "pis");
  v.ValorCofins = LerDec(ANode, "cofins");
  v.ValorCsll = LerDec(ANode, "csll");
  v.ValorIr = LerDec(ANode, "irrf");
  v.ValorInss = LerDec(ANode, "inss");
  v.JustificativaDeducao = LerStr(ANode, "descdeducoesconstrucao");
  v.ValorDeducoes = LerDec(ANode, "totaldeducoesconstrucao");
  // The taxation flag, so that writing it again gives the same document.
  if (Filho(ANode, "tributadonomunicipio"))
    f.TipoTributacaoRPS = LerStr(ANode, "tributadonomunicipio") == "true" ? ttTribnoMun : ttTribforaMun;
  return true;
}

void TNFSeR_SmarAPD::LerFaturas(TVexaXmlNode* ANode) {
  if (!ANode) return;
  NFSe->CondicaoPagamento.Parcelas.Clear();
  for (TVexaXmlNode* fatura : Filhos(ANode, "fatura")) LerFatura(fatura);
  // The count of the instalments is the number the document states.
  NFSe->CondicaoPagamento.QtdParcela = NFSe->CondicaoPagamento.Parcelas.Count();
}

void TNFSeR_SmarAPD::LerFatura(TVexaXmlNode* ANode) {
  auto& p = *NFSe->CondicaoPagamento.Parcelas.New();
  p.Parcela = LerStr(ANode, "numfatura");
  p.DataVencimento = LerData(ANode, "vencimentofatura", tcDatVcto);
  p.Valor = LerDec(ANode, "valorfatura");
}

void TNFSeR_SmarAPD::LerServicos(TVexaXmlNode* ANode) {
  if (!ANode) return;
  NFSe->Servico.ItemServico.Clear();
  for (TVexaXmlNode* servico : Filhos(ANode, "servico")) LerServico(servico);
}

void TNFSeR_SmarAPD::LerServico(TVexaXmlNode* ANode) {
  auto& it = *NFSe->Servico.ItemServico.New();
  it.Quantidade = LerDec(ANode, "quantidade");
  it.Descricao = RestaurarQuebras(LerStr(ANode, "descricao"));
  it.CodServ = LerStr(ANode, "codatividade");
  it.ValorUnitario = LerDec(ANode, "valorunitario");
  it.Aliquota = LerDec(ANode, "aliquota");
  // The last service decides for the invoice.
  NFSe->Servico.Valores.IssRetido = LerStr(ANode, "impostoretido") == "true" ? stRetencao : stNormal;
  it.ValorTotal = it.Quantidade * it.ValorUnitario;
}

// ---------------------------------------------------------------------------------------
// NFS-e

bool TNFSeR_SmarAPD::LerXmlNfse(TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  f.SituacaoNfse = snNormal;
  TVexaXmlNode* nfdok = Filho(ANode, "nfdok");
  TVexaXmlNode* nota = Filho(Filho(nfdok ? nfdok : ANode, "NewDataSet"), "NOTA_FISCAL");
  if (!nota) return true;

  bool ok = false;
  f.Numero = LerStr(nota, "NumeroNota");
  f.CodigoVerificacao = LerStr(nota, "ChaveValidacao");
  f.DataEmissaoRps = LerData(nota, "DataEmissao", tcDat);
  f.Competencia = f.DataEmissaoRps;
  f.DataEmissao = f.DataEmissaoRps;
  f.dhRecebimento = f.DataEmissaoRps;
  f.NaturezaOperacao = StrToNaturezaOperacao(ok, LerStr(nota, "NaturezaOperacao"));
  f.OutrasInformacoes = RestaurarQuebras(LerStr(nota, "Observacao"));
  f.MotivoCancelamento.clear();
  f.Intermediario.Identificacao.CpfCnpj.clear();
  if (LerStr(nota, "SituacaoNf") == "Cancelada") {
    f.SituacaoNfse = snCancelado;
    f.NfseCancelamento.DataHora = f.DataEmissao;
  }
  f.IdentificacaoRps.Numero = LerStr(nota, "NumeroRps");
  f.IdentificacaoRps.Tipo = trRPS;
  f.InfID.ID = OnlyNumber(f.Numero);

  LerTimbre(nota);
  f.Prestador.Contato.Email.clear();
  f.Prestador.Contato.Telefone = LerStr(nota, "TelefoneTomador");

  auto& t = f.Tomador;
  t.RazaoSocial = LerStr(nota, "ClienteNomeRazaoSocial");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(nota, "ClienteInscricaoMunicipal");
  t.IdentificacaoTomador.CpfCnpj = LerStr(nota, "ClienteCNPJCPF");
  t.Endereco.Endereco = LerStr(nota, "ClienteEndereco");
  t.Endereco.Numero = LerStr(nota, "ClienteNumeroLogradouro");
  t.Endereco.Bairro = LerStr(nota, "ClienteBairro");
  t.Endereco.TipoLogradouro.clear();
  t.Endereco.Complemento.clear();
  t.Endereco.TipoBairro.clear();
  t.Endereco.CodigoMunicipio = "0";
  t.Endereco.xMunicipio = LerStr(nota, "ClienteCidade");
  t.Endereco.UF = LerStr(nota, "ClienteUF");
  t.Endereco.CEP = LerStr(nota, "ClienteCEP");
  t.Contato.Email = LerStr(nota, "ClienteEmail");
  t.Contato.Telefone = LerStr(nota, "ClienteFone");

  auto& s = f.Servico;
  auto& v = s.Valores;
  s.CodigoCnae = LerStr(nota, "CodigoAtividade");
  s.CodigoTributacaoMunicipio = s.CodigoCnae;
  s.CodigoMunicipio.clear();
  v.Aliquota = LerDec(nota, "Aliquota", tcDe3);
  if (LerStr(nota, "ImpostoRetido") == "true") {
    v.IssRetido = stRetencao;
    v.ValorIssRetido = LerDec(nota, "ISSQNCliente");
  } else {
    v.IssRetido = stNormal;
  }
  v.ValorPis = LerDec(nota, "Pis");
  v.ValorCofins = LerDec(nota, "Cofins");
  v.ValorInss = LerDec(nota, "Inss");
  v.ValorIr = LerDec(nota, "Irrf");
  v.ValorCsll = LerDec(nota, "Csll");
  v.AliquotaPis = 0;
  v.AliquotaCofins = 0;
  v.AliquotaInss = 0;
  v.AliquotaIr = 0;
  v.AliquotaCsll = 0;
  s.Discriminacao.clear();

  LerItens(nota);

  // The NFS-e states its items, the rate and the withholdings: the services are the sum
  // of the items, the base, the ISS and the net amount their formulas; each told.
  AlertarValorCalculado("ValorServicos", v.ValorServicos, kComoSomaDosItens);
  v.BaseCalculo = BaseCalculada(v);
  AlertarValorCalculado("BaseCalculo", v.BaseCalculo, kComoBase);
  v.ValorIss = IssCalculado(v);
  AlertarValorCalculado("ValorIss", v.ValorIss, kComoIss);
  TotalizarValores(v, false);
  LerCampoLink();
  return true;
}

void TNFSeR_SmarAPD::LerTimbre(TVexaXmlNode* ANode) {
  auto& p = NFSe->Prestador;
  p.RazaoSocial = LerStr(ANode, "TimbreContribuinteLinha1");

  // "street, number - district"
  const std::string linha2 = LerStr(ANode, "TimbreContribuinteLinha2");
  const int virgula = Pos(",", linha2);
  const int hifen = Pos("-", linha2);
  p.Endereco.Endereco = Trim(Copy(linha2, 1, virgula - 1));
  p.Endereco.Numero = Trim(Copy(linha2, virgula + 1, hifen - virgula - 1));
  p.Endereco.Bairro = Trim(Copy(linha2, hifen + 1));
  p.Endereco.Complemento.clear();

  // "... - municipality - state"
  const std::string linha3 = LerStr(ANode, "TimbreContribuinteLinha3");
  const std::string resto = Copy(linha3, Pos("-", linha3) + 1);
  const int hifenResto = Pos("-", resto);
  p.Endereco.xMunicipio = Trim(Copy(resto, 1, hifenResto - 1));
  p.Endereco.UF = Trim(Copy(resto, hifenResto + 1));

  // "Inscrição Municipal: <IM> CPF/CNPJ: <document>"; a line without "CPF/CNPJ:" gives
  // neither (the positions would point at the label's own text).
  const std::string linha4 = LerStr(ANode, "TimbreContribuinteLinha4");
  const int p4 = Pos("CPF/CNPJ:", linha4);
  if (p4 > 0) {
    p.IdentificacaoPrestador.InscricaoMunicipal = Trim(Copy(linha4, 22, p4 - 23));
    p.IdentificacaoPrestador.CpfCnpj = Trim(Copy(linha4, p4 + 10));
  }
}

void TNFSeR_SmarAPD::LerItens(TVexaXmlNode* ANode) {
  auto& s = NFSe->Servico;
  auto& v = s.Valores;
  s.ItemServico.Clear();
  v.ValorServicos = 0;
  std::vector<std::string> descricoes;
  for (TVexaXmlNode* item : Filhos(ANode, "ITENS")) {
    auto& it = *s.ItemServico.New();
    it.Quantidade = LerDec(item, "Quantidade");
    it.ItemListaServico = LerStr(item, "CodigoAtividade");
    it.xItemListaServico = ItemListaServicoDescricao(it.ItemListaServico);
    it.Descricao = RestaurarQuebras(LerStr(item, "Servico"));
    it.ValorUnitario = LerDec(item, "ValorUnitario");
    it.ValorTotal = LerDec(item, "ValorTotal");
    it.Aliquota = LerDec(item, "Aliquota");
    it.Tributavel = snSim;
    if (LerStr(item, "ImpostoRetido") == "true") {
      v.IssRetido = stRetencao;
      v.ValorIssRetido = LerDec(ANode, "ISSQNCliente");
    } else {
      v.IssRetido = stNormal;
    }
    v.Aliquota = it.Aliquota;
    v.ValorServicos += it.ValorTotal;
    descricoes.push_back(it.Descricao);
  }
  // One pass over the joined text, however many items there are.
  std::string discriminacao;
  for (size_t i = 0; i < descricoes.size(); ++i) {
    if (i > 0) discriminacao += QuebraDeLinha();
    discriminacao += descricoes[i];
  }
  s.Discriminacao = RestaurarQuebras(discriminacao);
}

}  // namespace vexa
